#pragma once

#include "web/SocketIo.h"

#include <httplib.h>

#include <functional>
#include <string>
#include <vector>

// One accepted connection as cpp-httplib reads and writes it. Besides buffered reads and whole
// writes with time-outs, it records each request's head exactly as the browser sent it (for the
// header log). Every wait also watches for a stop of the server: a browser that goes quiet, or
// trickles its bytes, never holds up the stop.
class ConnectionStream : public httplib::Stream {
public:
    static constexpr std::size_t MaxHeadBytes = 64 * 1024;

    // stopping: true once the server stops; called from this connection's thread.
    ConnectionStream(socket_t sock, int readTimeoutMs, int writeTimeoutMs,
                     std::function<bool()> stopping);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return sock_; }

    // True as soon as a request begins to arrive within idleMs (or the peer closed the
    // connection); false when the time passes first or the server stops.
    bool awaitRequest(int idleMs) const;

    // Records what the parser reads from here up to the blank line that ends the headers.
    void beginHead();
    std::string takeHead();

    // Reads exactly size bytes (a request body); false when the connection fails first.
    bool readExactly(std::size_t size, std::string& out);

private:
    // Waits up to timeoutMs; a stop ends the wait once the socket has been idle for a moment.
    socketio::Wait waitFor(bool readable, int timeoutMs) const;
    // Bytes received into the empty buffer: 0 when the peer closed, -1 on an error or time-out.
    std::ptrdiff_t fill();
    void record(const char* data, std::size_t size);

    socket_t sock_;
    std::function<bool()> stopping_;
    int readTimeoutMs_;
    int writeTimeoutMs_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::string head_;
    bool recording_ = false;
};
