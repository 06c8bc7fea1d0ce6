#pragma once

#include "web/WebRequest.h"

#include <httplib.h>

#include <functional>

// The HTTP side of the web server. cpp-httplib parses requests and writes replies; this class
// runs every connection on a thread of its own, so idle keep-alive browsers never hold up a new
// one, and applies the program's keep-alive rule: a connection stays open after a reply only when
// the browser asked for keep-alive. Every request goes to one handler, whatever its method.
class ConnectionServer : private httplib::Server {
public:
    using RequestCallback = std::function<WebReply(const WebRequest&)>;
    using ConnectCallback = std::function<void()>;

    // How long an open connection waits for the browser's next request.
    static constexpr int KeepAliveMs = 30000;
    static constexpr int ReadTimeoutMs = 5000;
    static constexpr int WriteTimeoutMs = 5000;
    static constexpr std::size_t MaxBodyBytes = 1024 * 1024;

    // onRequest answers a request, onConnect hears of each accepted connection; both run on the
    // connection's thread.
    ConnectionServer(RequestCallback onRequest, ConnectCallback onConnect);
    ~ConnectionServer() override;

    // Listens on every local IPv4 address at port (0: one the system picks). The port, or -1.
    int bind(int port);
    // Accepts connections until stop(); run it on a thread of its own after bind(). Returns
    // once every connection has ended.
    bool run();
    bool isRunning() const { return is_running(); }
    // Closes the listener; connections end after the request they are answering.
    void stop() { httplib::Server::stop(); }

private:
    bool process_and_close_socket(socket_t sock) override;
    HandlerResponse answer(const httplib::Request& req, httplib::Response& res);
    void settleConnectionHeader(httplib::Response& res);

    RequestCallback onRequest_;
    ConnectCallback onConnect_;
};
