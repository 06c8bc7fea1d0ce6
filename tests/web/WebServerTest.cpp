// The real server on loopback sockets: the main thread runs the event loop (server threads hand
// their log lines and grid rows to it) while clients talk to the server from threads of their own.
#include "web/WebServer.h"
#include "WebTestSupport.h"
#include "accounts/LocalAccounts.h"
#include "core/Engine.h"
#include "core/EngineSettings.h"
#include "core/EventLog.h"
#include "iptrack/AccessKeys.h"
#include "monitor/SiteNames.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// One parsed reply; status 0 means none arrived in time.
struct HttpReply {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// A browser connection with blocking reads; use it on one thread only.
class Client {
public:
    // Limit for each blocking wait, in milliseconds.
    static constexpr int WaitMs = 10000;

    explicit Client(int port) {
        socket_.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        // Whether the connection came up within WaitMs; the load test checks this before using a
        // client.
        connected_ = socket_.waitForConnected(WaitMs);
    }

    bool connected() const { return connected_; }

    // Sends one request and reads its reply; status 0 when none came.
    HttpReply send(const QByteArray& request, bool head = false) {
        socket_.write(request);
        socket_.flush();
        HttpReply reply;
        qsizetype end = -1;
        // Bytes left over from the previous reply may already contain this head, so reading starts
        // only when no complete head is buffered.
        while ((end = buffer_.indexOf("\r\n\r\n")) < 0)
            if (!readMore())
                return reply;
        const QList<QByteArray> lines = buffer_.left(end).split('\n');
        // The status code is the second blank-separated field of the status line; trimmed then
        // drops each header line's '\r'.
        reply.status = lines.first().split(' ').value(1).toInt();
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            reply.headers.insert(line.left(colon).trimmed().toLower(),
                                 line.mid(colon + 1).trimmed());
        }
        // Drops the head and its four-byte blank line, leaving the body at the start of the
        // buffer.
        buffer_.remove(0, end + 4);
        // A HEAD reply has a Content-Length but no body, so no body is read. A missing
        // Content-Length also reads zero bytes.
        const qsizetype length = head ? 0 : reply.headers.value("content-length").toLongLong();
        while (buffer_.size() < length)
            if (!readMore())
                return HttpReply{};
        reply.body = buffer_.left(length);
        // Anything after the body belongs to the next reply on the same connection.
        buffer_.remove(0, length);
        return reply;
    }

    // Whether the server closes the connection (rather than leaving it open) within WaitMs.
    bool closedByServer() {
        // Drains until a wait runs out or the server closes. A connection that stays open costs
        // the full WaitMs before this returns false.
        while (readMore()) {
        }
        return socket_.state() == QAbstractSocket::UnconnectedState;
    }

private:
    bool readMore() {
        // Waits only when nothing is pending; a close, or WaitMs without data, ends the read.
        if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(WaitMs))
            return false;
        buffer_ += socket_.readAll();
        return true;
    }

    QTcpSocket socket_;
    QByteArray buffer_;
    bool connected_ = false;
};

QByteArray get(const QByteArray& target,
               const QByteArray& extraHeaders = "Connection: keep-alive\r\n") {
    // By default the request asks for keep-alive, and an empty string sends no Connection header.
    // Each extra header must end with CRLF, because only the blank line is added here.
    return "GET " + target + " HTTP/1.1\r\nHost: pc\r\n" + extraHeaders + "\r\n";
}

QByteArray cookieOf(const HttpReply& reply) {
    const QByteArray setCookie = reply.headers.value("set-cookie");
    // Sends back the cookie's name=value, which is everything before the first ';' of Set-Cookie,
    // as a Cookie header.
    return "Cookie: " + setCookie.left(setCookie.indexOf(';')) + "\r\n";
}

// Runs work on a thread of its own while the main thread carries out what server threads hand
// over to it.
void onClientThread(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread client([&] {
        work();
        done = true;
    });
    // The main thread processes events until the work is done or 120 s have passed, because server
    // threads hand work over to it.
    const bool finished = ProcessEventsUntil([&] { return done.load(); }, 120000);
    // Joined before the assertion, so the std::thread is never destroyed while still joinable,
    // which would call std::terminate.
    client.join();
    ASSERT_TRUE(finished);
}

class WebServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The probe templates and a six-byte stylesheet make up the served folder.
        WriteProbeTemplates(folder, "app/HTML/");
        folder.write("app/HTML/style.css", "body{}");
        log.open(folder.file("logs/"), 100);
        // Port 0 leaves the choice of port to the system, and the tests read the real port from
        // server.port().
        settings.httpServerPort = 0;
        settings.captureSnapsPath = folder.file("Snaps/");
        settings.captureWebPath = folder.file("Web/");
        // Gives keys.current() a key, which keyQuery then sends.
        keys.initialise();
    }

    // Stops the server, ending its sessions, before the members it uses are destroyed.
    void TearDown() override { server.SetWebServerActive(false); }

    QStringList logTexts() const {
        QStringList texts;
        for (const QString& line : log.view())
            texts << line.mid(line.indexOf(QStringLiteral(" > ")) + 3);
        return texts;
    }

    QByteArray keyQuery() const { return "/index.html?accesskey=" + keys.current().toUtf8(); }

    TempFolder folder;
    SyncRecorder recorder;
    EventLog log{SystemClock(), QLocale(QLocale::German, QLocale::Germany)};
    EngineSettings settings;
    AccessKeys keys;
    LocalAccounts accounts;
    SiteNames siteNames;
    const QString localIP = QStringLiteral("192.168.1.5");
    // Declared last, the server is built after every member it is given and destroyed before all
    // of them.
    WebServer server{{log, settings, keys, accounts, siteNames, localIP, folder.file("app/HTML/"),
                      SystemClock()}};
};

TEST_F(WebServerTest, StartsServesWithKeepAliveAndStopsEndingItsSessions) {
    // Records each activeChanged emission together with its bool argument.
    QSignalSpy state(&server, &WebServer::activeChanged);
    server.SetWebServerActive(true);
    ASSERT_TRUE(server.isActive());
    const int port = server.port();
    EXPECT_EQ(logTexts(),
              QStringList({"LOG: HTTP server started: listening on port " + QString::number(port),
                           "LOG: Connection mode: keep alive", "LOG: "}));

    onClientThread([&] {
        Client browser(port);
        ASSERT_TRUE(browser.connected());
        // The first request, carrying the key and a user, creates the session. The cookie's
        // attributes and the user name echoed by the probe template show this.
        const HttpReply first = browser.send(get(keyQuery() + "&user=Ann"));
        EXPECT_EQ(first.status, 200);
        EXPECT_EQ(first.headers.value("server"), QByteArray("Ostrand"));
        EXPECT_EQ(first.headers.value("connection"), QByteArray("keep-alive"));
        EXPECT_EQ(first.headers.value("content-type"), QByteArray("text/html; charset=utf-8"));
        EXPECT_TRUE(first.headers.value("set-cookie").endsWith("; Path=/; HttpOnly; SameSite=Lax"));
        EXPECT_EQ(ProbeValue(first.body, "UserName"), QStringLiteral("Ann"));

        // A range is not served: the reply is the whole file, as its status says.
        const HttpReply second = browser.send(
            get("/style.css", "Connection: Keep-Alive\r\nRange: bytes=0-1\r\n" + cookieOf(first)));
        EXPECT_EQ(second.status, 200);
        // The cookie sent back recovers the session, so no new cookie is set.
        EXPECT_FALSE(second.headers.contains("set-cookie"));
        EXPECT_EQ(second.body, QByteArray("body{}"));
    });
    // Checked after the client thread has finished: one session, on row 1, with its user name in
    // column 4.
    EXPECT_EQ(recorder.takenRows(), QList<int>{1});
    EXPECT_EQ(recorder.grid.cell(4, 1), QStringLiteral("Ann"));

    // Clearing the view leaves only what the stop logs.
    log.clearView();
    server.SetWebServerActive(false);
    EXPECT_FALSE(server.isActive());
    EXPECT_EQ(logTexts(), QStringList({"LOG: Web server stopped", "LOG: "}));
    EXPECT_TRUE(recorder.takenRows().isEmpty());
    // Stopping ended the session, freed its row and logged its end exactly once.
    EXPECT_EQ(recorder.countStartingWith("... session ended at 127.0.0.1"), 1);
    // One emission for the start and one for the stop.
    ASSERT_EQ(state.size(), 2);
    EXPECT_TRUE(state[0][0].toBool());
    EXPECT_FALSE(state[1][0].toBool());

    // The state is shown again even when nothing changes.
    server.SetWebServerActive(false);
    // mid(2) skips the first stop's two lines, and the repeated stop logs them again.
    EXPECT_EQ(logTexts().mid(2), QStringList({"LOG: Web server stopped", "LOG: "}));
}

TEST_F(WebServerTest, APortInUseFailsTheStartAndClearsTheDesiredState) {
    QTcpServer other;
    // Another listener holds the port on every IPv4 address, so the server cannot bind to it.
    ASSERT_TRUE(other.listen(QHostAddress::AnyIPv4));
    settings.httpServerPort = other.serverPort();
    settings.httpServerActive = true;
    QSignalSpy state(&server, &WebServer::activeChanged);

    server.SetWebServerActive(true);
    EXPECT_FALSE(server.isActive());
    // The failed start also clears the desired state in settings.
    EXPECT_FALSE(settings.httpServerActive);
    EXPECT_EQ(logTexts(),
              QStringList({"ERR: Error when activating server: server port may be in use",
                           "LOG: Web server stopped", "LOG: "}));
    // Only a single false emission, since the server never became active.
    ASSERT_EQ(state.size(), 1);
    EXPECT_FALSE(state[0][0].toBool());
}

TEST_F(WebServerTest, TheConnectionClosesUnlessTheBrowserAskedToKeepIt) {
    server.SetWebServerActive(true);
    const int port = server.port();
    onClientThread([&] {
        Client plain(port);
        // With no Connection header, the reply says close and the server closes the connection.
        const HttpReply reply = plain.send(get(keyQuery(), ""));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.headers.value("connection"), QByteArray("close"));
        EXPECT_TRUE(plain.closedByServer());

        Client old(port);
        // An HTTP/1.0 request keeps its connection when it asks for keep-alive explicitly.
        const HttpReply first =
            old.send("GET " + keyQuery() + " HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n");
        EXPECT_EQ(first.headers.value("connection"), QByteArray("keep-alive"));
        // head is true, so send reads no body, although the reply's length of 6 matches "body{}".
        const HttpReply head = old.send("HEAD /style.css HTTP/1.0\r\nConnection: keep-alive\r\n" +
                                            cookieOf(first) + "\r\n",
                                        true);
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.headers.value("content-length"), QByteArray("6"));
        EXPECT_EQ(head.headers.value("content-type"), QByteArray("text/css; charset=utf-8"));

        // This request carries only the cookie and no Connection header. The 404 reply says close,
        // and the server then closes the connection.
        const HttpReply missing = old.send(get("/missing.html", cookieOf(first)));
        EXPECT_EQ(missing.status, 404);
        EXPECT_EQ(missing.body,
                  QByteArray("ERROR: The requested URL /missing.html was not found on this "
                             "server."));
        EXPECT_EQ(missing.headers.value("connection"), QByteArray("close"));
        EXPECT_EQ(missing.headers.value("server"), QByteArray("Ostrand"));
        EXPECT_TRUE(old.closedByServer());
    });
}

TEST_F(WebServerTest, AFormBodyLetsInAndItsParametersComeFirst) {
    server.SetWebServerActive(true);
    const int port = server.port();
    onClientThread([&] {
        Client browser(port);
        // The key and the user travel only in the body, and the query's user must lose to the
        // body's.
        const QByteArray body = "accesskey=" + keys.current().toUtf8() + "&user=Body";
        const HttpReply reply =
            browser.send("POST /index.html?user=Query HTTP/1.1\r\nConnection: keep-alive\r\n"
                         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(ProbeValue(reply.body, "UserName"), QStringLiteral("Body"));
        // The body was read completely: the connection still speaks HTTP.
        EXPECT_EQ(browser.send(get("/style.css", cookieOf(reply))).body, QByteArray("body{}"));
    });
}

TEST_F(WebServerTest, DoubleAuthenticationAsksForCredentials) {
    // With authMode 1 and one local account, a request without credentials is refused with a Basic
    // challenge.
    ASSERT_TRUE(accounts.add("guard", "Secret-1"));
    settings.authMode = 1;
    server.SetWebServerActive(true);
    const int port = server.port();
    onClientThread([&] {
        Client browser(port);
        const HttpReply refused = browser.send(get("/index.html"));
        EXPECT_EQ(refused.status, 401);
        EXPECT_EQ(refused.headers.value("www-authenticate"), QByteArray("Basic realm=\"Ostrand\""));
        // The same connection then sends the account's name and password as Basic credentials and
        // gets the page.
        const HttpReply page =
            browser.send(get("/index.html", "Connection: keep-alive\r\nAuthorization: Basic " +
                                                QByteArray("guard:Secret-1").toBase64() + "\r\n"));
        EXPECT_EQ(page.status, 200);
    });
}

TEST_F(WebServerTest, ConnectionsAreLoggedOnlyInTheAdministratorViewWhenAsked) {
    server.SetWebServerActive(true);
    const int port = server.port();
    const auto connectOnce = [&] {
        // Each round connects once with a fresh client, without keep-alive, and asks only for the
        // stylesheet.
        onClientThread([&] { Client(port).send(get("/style.css", "")); });
    };
    server.setShowConnections(true);
    // Showing connections alone logs nothing outside the administrator view.
    connectOnce();
    server.setAdminView(true);
    server.setShowConnections(false);
    // The administrator view alone logs nothing either.
    connectOnce();
    EXPECT_EQ(recorder.countStartingWith("HTTP server: connect"), 0);
    server.setShowConnections(true);
    connectOnce();
    // Only the two settings together log the connect line, once, for the third connection.
    EXPECT_EQ(recorder.countStartingWith("HTTP server: connect"), 1);
}

TEST_F(WebServerTest, FiftyIdleKeepAliveBrowsersDoNotKeepANewOneWaiting) {
    server.SetWebServerActive(true);
    const int port = server.port();
    onClientThread([&] {
        // The clients stay in this vector until the work ends, so all fifty connections remain
        // open while the newcomer waits for its answer.
        std::vector<std::unique_ptr<Client>> idle;
        for (int i = 0; i < 50; ++i) {
            idle.push_back(std::make_unique<Client>(port));
            ASSERT_EQ(idle.back()->send(get("/style.css")).status, 200);
        }
        // Each idle browser holds its connection open; a new one must still be answered well
        // before their keep-alive time runs out.
        Client newcomer(port);
        const HttpReply reply = newcomer.send(get(keyQuery()));
        EXPECT_EQ(reply.status, 200);
    });
}

TEST_F(WebServerTest, StoppingUnderLoadReturnsAndEndsEverySession) {
    // Every logging option is on, so the stop also has to cope with log traffic.
    server.setAdminView(true);
    server.setShowConnections(true);
    server.setShowHeaders(true);
    server.SetWebServerActive(true);
    const int port = server.port();

    std::atomic<bool> stopClients{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    // Eight client threads reconnect again and again. Each connection makes a session and then
    // sends up to five more requests with its cookie.
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&, c] {
            while (!stopClients) {
                Client browser(port);
                // Once the server is down, connects fail and the loop retries until stopClients is
                // set.
                if (!browser.connected())
                    continue;
                const HttpReply first =
                    browser.send(get(keyQuery() + "&user=u" + QByteArray::number(c)));
                for (int i = 0; i < 5 && first.status == 200 && !stopClients; ++i) {
                    if (browser.send(get("/request.html", cookieOf(first))).status != 200)
                        break;
                    ++answered;
                }
            }
        });
    // The stop starts only after more than 200 follow-up requests have been answered, so it meets
    // real load.
    ASSERT_TRUE(ProcessEventsUntil([&] { return answered > 200; }));

    server.SetWebServerActive(false);
    EXPECT_FALSE(server.isActive());
    // Set only after the stop has returned, so the clients keep pressing throughout it.
    stopClients = true;
    EXPECT_TRUE(ProcessEventsUntil([&] {
        for (std::thread& client : clients)
            if (client.joinable()) {
                client.join();
            }
        return true;
    }));

    EXPECT_GT(recorder.countStartingWith("Session started at"), 0);
    // Each session that started ended exactly once, whether a request or the stop ended it.
    EXPECT_EQ(recorder.countStartingWith("Session started at"),
              recorder.countStartingWith("... session ended at"));
    EXPECT_TRUE(recorder.takenRows().isEmpty());
    EXPECT_TRUE(logTexts().contains("LOG: Web server stopped"));
}

TEST_F(WebServerTest, AStartAskedForWhileAStopRunsFollowsIt) {
    server.SetWebServerActive(true);
    log.clearView();
    // The stop keeps the event loop going; this timer fires in the middle of it.
    QTimer::singleShot(0, &server, [&] { server.SetWebServerActive(true); });
    // This stop lets the timer's start run before it returns. The log shows the stop's lines first
    // and then the new start's, and the server ends up active.
    server.SetWebServerActive(false);

    EXPECT_TRUE(server.isActive());
    EXPECT_EQ(logTexts(), QStringList({"LOG: Web server stopped", "LOG: ",
                                       "LOG: HTTP server started: listening on port " +
                                           QString::number(server.port()),
                                       "LOG: Connection mode: keep alive", "LOG: "}));
}

TEST_F(WebServerTest, ABrowserTricklingItsRequestDoesNotHoldUpAStop) {
    server.SetWebServerActive(true);
    const int port = server.port();
    std::atomic<bool> sending{false};
    std::atomic<bool> stopped{false};
    std::thread slow([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        socket.waitForConnected(Client::WaitMs);
        // A byte now and then, well within the read time-out, and never the end of the head.
        const QByteArray request = get("/style.css");
        for (qsizetype i = 0; !stopped && socket.state() == QAbstractSocket::ConnectedState;
             i = (i + 1) % (request.size() - 2)) {
            socket.write(request.mid(i, 1));
            socket.waitForBytesWritten(Client::WaitMs);
            sending = true;
            QThread::msleep(200);
        }
    });
    // The stop begins only once the client has started sending.
    ASSERT_TRUE(ProcessEventsUntil([&] { return sending.load(); }));

    // Must return even though a connection is still reading an unfinished head.
    server.SetWebServerActive(false);
    // Set only after the stop has returned, so the trickle goes on throughout the stop.
    stopped = true;
    slow.join();
    EXPECT_FALSE(server.isActive());
    EXPECT_TRUE(logTexts().contains("LOG: Web server stopped"));
}

// The engine asks for the state through ApplySettings; the outcome is what gets saved.
TEST(WebServerOnEngine, FollowsTheEngineAndSavesAFailedStartAsStopped) {
    TempFolder folder;
    folder.write("app/corvane", "");
    WriteProbeTemplates(folder, "app/HTML/");
    Engine engine(folder.file("app"), folder.file("xdg"));
    WebServer server(engine);
    engine.log().open(folder.file("logs/"), 100);

    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::AnyIPv4));
    // A port held by another listener makes the requested start fail.
    engine.settings().httpServerPort = other.serverPort();
    engine.settings().httpServerActive = true;
    engine.ApplySettings(ApplyPart::ApplyWebServer | ApplyPart::ApplySave);
    EXPECT_FALSE(server.isActive());
    // ApplySave writes the outcome, "0", not the requested active state.
    EXPECT_EQ(engine.engineIni().readString("HTTP", "HTTPServerActive", QString()),
              QStringLiteral("0"));

    // Port 0 lets the system choose a port, so this start succeeds and "1" is saved.
    engine.settings().httpServerPort = 0;
    engine.settings().httpServerActive = true;
    engine.ApplySettings(ApplyPart::ApplyWebServer | ApplyPart::ApplySave);
    EXPECT_TRUE(server.isActive());
    EXPECT_EQ(engine.engineIni().readString("HTTP", "HTTPServerActive", QString()),
              QStringLiteral("1"));

    // Shutdown stops the server.
    engine.shutdown(QPoint(0, 0), 1033);
    EXPECT_FALSE(server.isActive());
    EXPECT_TRUE(engine.settings().httpServerActive) << "shutdown keeps the desired state";
}

} // namespace
