/*
 * Carries out the same socket interface on Windows through Winsock: WSAPoll for the waits, recv
 * and send with lengths clipped to int, setsockopt with BOOL options, then shutdown and
 * closesocket. Winsock reports a failure as SOCKET_ERROR, which each call turns into the
 * interface's Wait::Failed or -1. Addresses become numeric text as on POSIX, IPv4 and IPv6 only.
 * Winsock must have been started with WSAStartup before any of these calls succeed.
 */
#include "SocketIo.h"

// WSAPoll needs Windows Vista's interface.
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
// A level already at or above 0x0600 is kept as it is, and only a missing or lower one is
// replaced.
#define _WIN32_WINNT 0x0600
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>

namespace socketio {

namespace {

SOCKET handle(std::intptr_t sock) {
    return static_cast<SOCKET>(sock);
}

// WSAPoll returns SOCKET_ERROR on failure, 0 when timeoutMs passed and otherwise the count of
// ready entries, here at most 1; a negative timeoutMs waits without limit.
Wait waitFor(std::intptr_t sock, short events, int timeoutMs) {
    WSAPOLLFD entry{handle(sock), events, 0};
    const int ready = ::WSAPoll(&entry, 1, timeoutMs);
    if (ready == SOCKET_ERROR)
        return Wait::Failed;
    return ready == 0 ? Wait::TimedOut : Wait::Ready;
}

int chunk(std::size_t size) {
    // Winsock's recv and send take an int length, so a size above INT_MAX is clipped and one call
    // moves at most INT_MAX bytes. The interface allows this because Receive and Send may report
    // fewer bytes than asked.
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

bool addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        if (!::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text))
            return false;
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
    // POLLRDNORM and POLLWRNORM are the normal-data flags that WSAPoll accepts; a closed peer
    // still ends the wait, and the following Receive returns 0.
    return waitFor(sock, POLLRDNORM, timeoutMs);
}

Wait WaitWritable(std::intptr_t sock, int timeoutMs) {
    return waitFor(sock, POLLWRNORM, timeoutMs);
}

std::ptrdiff_t Receive(std::intptr_t sock, char* buffer, std::size_t size) {
    const int received = ::recv(handle(sock), buffer, chunk(size), 0);
    return received == SOCKET_ERROR ? -1 : received;
}

std::ptrdiff_t Send(std::intptr_t sock, const char* data, std::size_t size) {
    // No flag is passed because Winsock never raises SIGPIPE, so the header's promise holds
    // without MSG_NOSIGNAL.
    const int sent = ::send(handle(sock), data, chunk(size), 0);
    return sent == SOCKET_ERROR ? -1 : sent;
}

bool PeerAddress(std::intptr_t sock, std::string& ip, int& port) {
    sockaddr_storage address{};
    int length = sizeof address;
    return ::getpeername(handle(sock), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           addressOf(address, ip, port);
}

bool LocalAddress(std::intptr_t sock, std::string& ip, int& port) {
    sockaddr_storage address{};
    int length = sizeof address;
    return ::getsockname(handle(sock), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           addressOf(address, ip, port);
}

void SetListenOptions(std::intptr_t sock) {
    // Exclusive use: with SO_REUSEADDR another program could take over the port.
    const BOOL yes = TRUE;
    ::setsockopt(handle(sock), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
                 sizeof yes);
}

void SetNoDelay(std::intptr_t sock) {
    // Winsock's setsockopt takes the option as a const char* together with its size, so the BOOL
    // is passed by address with sizeof BOOL.
    const BOOL yes = TRUE;
    ::setsockopt(handle(sock), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes),
                 sizeof yes);
}

void WidenListenQueue(std::intptr_t sock) {
    ::listen(handle(sock), SOMAXCONN);
}

// SD_BOTH is Winsock's name for ending both directions; after closesocket the handle must not be
// used again.
void Close(std::intptr_t sock) {
    ::shutdown(handle(sock), SD_BOTH);
    ::closesocket(handle(sock));
}

} // namespace socketio
