#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The few socket operations the web server performs itself, in standard types only: one twin
// file per system (SocketIo_posix.cpp, SocketIo_win.cpp). A socket is the system's handle.
namespace socketio {

enum class Wait { Ready, TimedOut, Failed };

// Waits up to timeoutMs until the socket has data or the peer closed it.
Wait WaitReadable(std::intptr_t sock, int timeoutMs);
// Waits up to timeoutMs until the socket takes more data.
Wait WaitWritable(std::intptr_t sock, int timeoutMs);

// Bytes received (0 when the peer closed the connection), or -1 on an error.
std::ptrdiff_t Receive(std::intptr_t sock, char* buffer, std::size_t size);
// Bytes sent, possibly fewer than size, or -1 on an error; never raises SIGPIPE.
std::ptrdiff_t Send(std::intptr_t sock, const char* data, std::size_t size);

// Numeric address and port of the peer, or of the local end.
bool PeerAddress(std::intptr_t sock, std::string& ip, int& port);
bool LocalAddress(std::intptr_t sock, std::string& ip, int& port);

// Options of the listening socket: a restarted server may take its port back at once, but a
// port that another program listens on is never shared.
void SetListenOptions(std::intptr_t sock);
// Sends small replies at once instead of waiting for the browser's acknowledgement.
void SetNoDelay(std::intptr_t sock);
// Raises the queue of connections not yet accepted, so a burst of browsers is not refused.
void WidenListenQueue(std::intptr_t sock);

// Ends both directions and releases the socket.
void Close(std::intptr_t sock);

} // namespace socketio
