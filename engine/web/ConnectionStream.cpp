#include "web/ConnectionStream.h"

#include "web/SocketIo.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr std::size_t BufferBytes = 16 * 1024;
// How often a waiting connection looks whether the server stops.
constexpr int StopCheckMs = 100;

} // namespace

ConnectionStream::ConnectionStream(socket_t sock, int readTimeoutMs, int writeTimeoutMs,
                                   std::function<bool()> stopping)
    : sock_(sock), stopping_(std::move(stopping)), readTimeoutMs_(readTimeoutMs),
      writeTimeoutMs_(writeTimeoutMs), buffer_(BufferBytes) {}

bool ConnectionStream::is_readable() const {
    return begin_ < end_ || waitFor(true, readTimeoutMs_) == socketio::Wait::Ready;
}

bool ConnectionStream::is_writable() const {
    return waitFor(false, writeTimeoutMs_) == socketio::Wait::Ready;
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (begin_ == end_) {
        const std::ptrdiff_t received = fill();
        if (received <= 0)
            return received;
    }
    const std::size_t n = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_.data() + begin_, n);
    begin_ += n;
    record(ptr, n);
    return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    std::size_t done = 0;
    while (done < size) {
        if (!is_writable())
            return -1;
        const std::ptrdiff_t sent = socketio::Send(sock_, ptr + done, size - done);
        if (sent < 0)
            return -1;
        done += static_cast<std::size_t>(sent);
    }
    return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    socketio::PeerAddress(sock_, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    socketio::LocalAddress(sock_, ip, port);
}

bool ConnectionStream::awaitRequest(int idleMs) const {
    return begin_ < end_ || waitFor(true, idleMs) == socketio::Wait::Ready;
}

socketio::Wait ConnectionStream::waitFor(bool readable, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return socketio::Wait::TimedOut;
        const int slice = static_cast<int>(std::min<long long>(left, StopCheckMs));
        const socketio::Wait wait =
            readable ? socketio::WaitReadable(sock_, slice) : socketio::WaitWritable(sock_, slice);
        if (wait != socketio::Wait::TimedOut)
            return wait;
        if (stopping_())
            return socketio::Wait::Failed;
    }
}

void ConnectionStream::beginHead() {
    head_.clear();
    recording_ = true;
}

std::string ConnectionStream::takeHead() {
    recording_ = false;
    return std::move(head_);
}

bool ConnectionStream::readExactly(std::size_t size, std::string& out) {
    out.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = read(out.data() + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::ptrdiff_t ConnectionStream::fill() {
    begin_ = 0;
    end_ = 0;
    if (waitFor(true, readTimeoutMs_) != socketio::Wait::Ready)
        return -1;
    const std::ptrdiff_t received = socketio::Receive(sock_, buffer_.data(), buffer_.size());
    if (received > 0)
        end_ = static_cast<std::size_t>(received);
    return received;
}

void ConnectionStream::record(const char* data, std::size_t size) {
    if (!recording_)
        return;
    head_.append(data, std::min(size, MaxHeadBytes - std::min(MaxHeadBytes, head_.size())));
    if (head_.size() >= MaxHeadBytes ||
        (head_.size() >= 4 && head_.compare(head_.size() - 4, 4, "\r\n\r\n") == 0))
        recording_ = false;
}
