/*
 * Carries out the socket interface on POSIX systems through thin wrappers over poll, recv, send,
 * getpeername, getsockname, setsockopt, listen, shutdown and close, with the handle cast to a file
 * descriptor. Waits, reads and writes repeat their call when a signal interrupts it (EINTR), so
 * callers see only real outcomes: ready, a timeout, data, a closed peer or an error. One shared
 * helper turns an IPv4 or IPv6 address into numeric text and refuses any other family.
 */
#include "SocketIo.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace socketio {

namespace {

int fd(std::intptr_t sock) {
    return static_cast<int>(sock);
}

// poll returns how many entries have events: 0 means timeoutMs passed without any, and a negative
// timeoutMs waits without limit. Ready also covers POLLHUP and POLLERR, which poll reports even
// when they were not asked for, so the caller learns which one it was only from the next read or
// write.
Wait waitFor(std::intptr_t sock, short events, int timeoutMs) {
    pollfd entry{fd(sock), events, 0};
    int ready = 0;
    do
        ready = ::poll(&entry, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return Wait::Failed;
    return ready == 0 ? Wait::TimedOut : Wait::Ready;
}

bool addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    // INET6_ADDRSTRLEN fits the longest IPv6 text, so it also fits any IPv4 text.
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        if (!::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text))
            return false;
        // ntohs turns the port from network byte order, e.g. the bytes 0x1F 0x90 become 8080.
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        if (!::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text))
            return false;
        port = ntohs(v6.sin6_port);
    } else {
        return false;
    }
    ip = text;
    return true;
}

} // namespace

Wait WaitReadable(std::intptr_t sock, int timeoutMs) {
    return waitFor(sock, POLLIN, timeoutMs);
}

Wait WaitWritable(std::intptr_t sock, int timeoutMs) {
    return waitFor(sock, POLLOUT, timeoutMs);
}

std::ptrdiff_t Receive(std::intptr_t sock, char* buffer, std::size_t size) {
    ssize_t received = 0;
    // A recv interrupted by a signal before any data arrives is retried, so -1 means a real error
    // and 0 only a closed peer.
    do
        received = ::recv(fd(sock), buffer, size, 0);
    while (received < 0 && errno == EINTR);
    return received;
}

std::ptrdiff_t Send(std::intptr_t sock, const char* data, std::size_t size) {
    ssize_t sent = 0;
    // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE, where it would otherwise
    // raise SIGPIPE, whose default action ends the process.
    do
        sent = ::send(fd(sock), data, size, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent;
}

bool PeerAddress(std::intptr_t sock, std::string& ip, int& port) {
    // sockaddr_storage is large enough for either address family, and addressOf then picks the
    // family from ss_family.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return ::getpeername(fd(sock), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           addressOf(address, ip, port);
}

bool LocalAddress(std::intptr_t sock, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return ::getsockname(fd(sock), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           addressOf(address, ip, port);
}

void SetListenOptions(std::intptr_t sock) {
    // SO_REUSEADDR only: SO_REUSEPORT would let two programs listen on the same port unnoticed.
    const int yes = 1;
    ::setsockopt(fd(sock), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void SetNoDelay(std::intptr_t sock) {
    const int yes = 1;
    ::setsockopt(fd(sock), IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

// SOMAXCONN asks for the largest queue of pending connections the system allows.
void WidenListenQueue(std::intptr_t sock) {
    ::listen(fd(sock), SOMAXCONN);
}

// shutdown ends the connection for the peer even if another descriptor still refers to the same
// socket, and close then frees this descriptor.
void Close(std::intptr_t sock) {
    ::shutdown(fd(sock), SHUT_RDWR);
    ::close(fd(sock));
}

} // namespace socketio
