#include "web/ConnectionServer.h"

#include "web/ConnectionStream.h"
#include "web/SocketIo.h"

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace {

const std::string AnyAddress = "0.0.0.0";

// Starts a thread for each connection and joins the finished ones as new ones come.
class ThreadPerConnection : public httplib::TaskQueue {
public:
    ~ThreadPerConnection() override { shutdown(); }

    void enqueue(std::function<void()> fn) override {
        reap();
        auto done = std::make_shared<std::atomic<bool>>(false);
        try {
            workers_.push_back({std::thread([fn, done] {
                                    fn();
                                    *done = true;
                                }),
                                done});
        } catch (const std::system_error&) {
            // No thread to spare: serving the connection here delays the next ones, but
            // dropping it would leave its socket open for good.
            fn();
        }
    }

    void shutdown() override {
        for (Worker& worker : workers_)
            worker.thread.join();
        workers_.clear();
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void reap() {
        std::erase_if(workers_, [](Worker& worker) {
            if (!*worker.done)
                return false;
            worker.thread.join();
            return true;
        });
    }

    std::vector<Worker> workers_;
};

QByteArray bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string text(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// What the handlers on one connection's thread need to know of the connection.
struct Connection {
    ConnectionStream& stream;
    bool keepAlive = false;
    bool closeAfterReply = false;
};

// The library calls the handlers on the connection's own thread, inside process_request.
thread_local Connection* current = nullptr;

// Every method reaches the handler before the library would read a body, so the handler reads
// it: 0 once a body delimited by Content-Length is read (or there is none to read), else the
// status that refuses the request.
int readBody(const httplib::Request& req, ConnectionStream& stream, std::string& body) {
    const std::string length = req.get_header_value("Content-Length");
    if (length.find_first_not_of("0123456789") != std::string::npos || length.size() > 9)
        return 400;
    const std::size_t size = length.empty() ? 0 : std::stoul(length);
    if (size > ConnectionServer::MaxBodyBytes)
        return 413;
    if (size == 0 || req.has_header("Transfer-Encoding"))
        return 0;
    return stream.readExactly(size, body) ? 0 : 400;
}

} // namespace

ConnectionServer::ConnectionServer(RequestCallback onRequest, ConnectCallback onConnect)
    : onRequest_(std::move(onRequest)), onConnect_(std::move(onConnect)) {
    new_task_queue = [] { return new ThreadPerConnection; };
    set_default_headers({{"Server", "Ostrand"}});
    set_read_timeout(ReadTimeoutMs / 1000);
    set_write_timeout(WriteTimeoutMs / 1000);
    set_socket_options([](socket_t sock) { socketio::SetListenOptions(sock); });
    set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return answer(req, res); });
    set_post_routing_handler(
        [this](const httplib::Request&, httplib::Response& res) { settleConnectionHeader(res); });
}

ConnectionServer::~ConnectionServer() = default;

int ConnectionServer::bind(int port) {
    const int bound =
        port == 0 ? bind_to_any_port(AnyAddress) : (bind_to_port(AnyAddress, port) ? port : -1);
    if (bound > 0)
        socketio::WidenListenQueue(svr_sock_);
    return bound;
}

bool ConnectionServer::run() {
    return listen_after_bind();
}

bool ConnectionServer::process_and_close_socket(socket_t sock) {
    socketio::SetNoDelay(sock);
    ConnectionStream stream(sock, ReadTimeoutMs, WriteTimeoutMs,
                            [this] { return svr_sock_ == INVALID_SOCKET; });
    Connection connection{stream};
    current = &connection;
    onConnect_();

    while (stream.awaitRequest(KeepAliveMs)) {
        connection.keepAlive = false;
        connection.closeAfterReply = false;
        stream.beginHead();
        bool closedByLibrary = false;
        // The library's own idea of keep-alive is ignored: the rule is ours.
        const bool answered =
            process_request(stream, false, closedByLibrary, [&connection](httplib::Request& req) {
                connection.keepAlive = WantsKeepAlive(bytes(req.get_header_value("Connection")));
                // Replies are always whole: the library would cut the body to a range while
                // the status still said 200.
                req.ranges.clear();
            });
        if (!answered || connection.closeAfterReply)
            break;
    }
    current = nullptr;
    socketio::Close(sock);
    return true;
}

httplib::Server::HandlerResponse ConnectionServer::answer(const httplib::Request& req,
                                                          httplib::Response& res) {
    Connection& connection = *current;
    RawRequest raw;
    raw.head = bytes(connection.stream.takeHead());
    raw.target = bytes(req.target);
    for (const auto& [name, value] : req.headers)
        raw.headers.append({bytes(name), bytes(value)});
    raw.remoteAddr = QString::fromStdString(req.remote_addr);
    raw.remotePort = req.remote_port;

    WebReply reply;
    std::string body;
    const int refused = readBody(req, connection.stream, body);
    if (refused != 0) {
        reply.status = refused;
        reply.closeConnection = true;
    } else {
        raw.body = bytes(body);
        reply = onRequest_(ParseWebRequest(raw));
    }
    // A chunked body is left unread: the connection cannot carry another request.
    if (req.has_header("Transfer-Encoding"))
        reply.closeConnection = true;

    res.status = reply.status;
    res.body = text(reply.body);
    res.set_header("Content-Type", text(reply.contentType));
    res.set_header("Accept-Ranges", "none");
    for (const auto& [name, value] : reply.headers)
        res.set_header(text(name), text(value));
    connection.closeAfterReply = reply.closeConnection;
    return HandlerResponse::Handled;
}

void ConnectionServer::settleConnectionHeader(httplib::Response& res) {
    // Runs for every reply, the library's own error replies included.
    res.headers.erase("Keep-Alive");
    res.headers.erase("Connection");
    if (current && current->keepAlive && !current->closeAfterReply) {
        res.set_header("Connection", "keep-alive");
        return;
    }
    res.set_header("Connection", "close");
    if (current)
        current->closeAfterReply = true;
}
