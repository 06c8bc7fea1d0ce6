/*
 * Starts and stops the web server on the owner's thread and reports the resulting state. A start
 * builds a Running bundle of session store, cleaner, request handler and connection server, binds
 * the configured port, runs the server on a listener thread and waits until it runs; only then is
 * the bundle kept in running_, which is all that isActive checks. A stop takes the bundle out, and
 * a helper thread stops the cleaner and the server and joins the listener while an event loop
 * keeps the owner's thread carrying out queued work; then every session ends. SetWebServerActive
 * refuses to nest and replays a request that arrived during a change.
 */
#include "web/WebServer.h"

#include "core/Engine.h"
#include "core/EngineError.h"
#include "web/ConnectionServer.h"
#include "web/SessionStore.h"

#include <QEventLoop>
#include <atomic>
#include <thread>

struct WebServer::Running {
    // Members are built in declaration order: sessions first, because the cleaner and the handler
    // are handed it, then the handler, then the server, whose request callback reaches the handler
    // through this.
    Running(const Parts& parts, const WebSwitches& switches, const WebServer& owner)
        : sessions(parts.settings.sessionTimeOutMs, parts.clock, switches.adminView,
                   [&log = parts.log](const QDateTime& time) { return log.lineTime(time); }),
          handler(
              {sessions,
               switches,
               parts.accessKeys,
               parts.localAccounts,
               parts.siteNames,
               {parts.htmlFolder, parts.settings.captureSnapsPath, parts.settings.captureWebPath},
               parts.localIP,
               parts.clock}),
          server(
              [this](const WebRequest& request) {
                  return handler.IdHTTPServerMainCommandGet(request);
              },
              [&owner] { owner.IdHTTPServerMainConnect(); }) {}

    SessionStore sessions;
    SessionCleaner cleaner{sessions};
    RequestHandler handler;
    ConnectionServer server;
    std::thread listener;
    std::atomic<bool> listenerEnded{false};
    int port = 0;
};

WebServer::WebServer(Parts parts, QObject* parent) : QObject(parent), parts_(std::move(parts)) {}

WebServer::WebServer(Engine& engine, QObject* parent)
    : WebServer(Parts{engine.log(), engine.settings(), engine.accessKeys(), engine.localAccounts(),
                      engine.siteNames(), engine.localIP(),
                      engine.folders().appDir + QStringLiteral("HTML/"), SystemClock()},
                parent) {
    setAdminView(engine.adminView());
    // These connections are made only after the admin view is copied, so the server starts from
    // the engine's current value and later changes arrive as signals.
    connect(&engine, &Engine::webServerActiveRequested, this, &WebServer::SetWebServerActive);
    connect(&engine, &Engine::adminViewChanged, this, &WebServer::setAdminView);
    connect(&engine, &Engine::authModeShown, this, &WebServer::setAuthMode);
}

// A server still running at destruction is stopped, which joins its threads before the Running
// bundle is freed.
WebServer::~WebServer() {
    if (running_)
        stop();
}

// 0 while stopped, otherwise the port that bind returned at start.
int WebServer::port() const {
    return running_ ? running_->port : 0;
}

void WebServer::setAdminView(bool on) {
    switches_.adminView = on;
}

void WebServer::setShowConnections(bool on) {
    switches_.showConnections = on;
}

void WebServer::setShowHeaders(bool on) {
    switches_.showHeaders = on;
}

void WebServer::setAuthMode(int authMode) {
    switches_.authMode = authMode;
}

void WebServer::SetWebServerActive(bool active) {
    // A stop keeps the event loop running, so a timer may ask again meanwhile: the last request
    // is carried out once the stop is done.
    if (changing_) {
        // Only the latest request made during a change is kept; an earlier one is overwritten.
        pending_ = active;
        return;
    }
    changing_ = true;
    // A std::exception from start or stop leaves the server stopped: the bundle is dropped, the
    // desired state in the settings turns false, and the error is logged.
    try {
        if (active && !running_)
            start();
        else if (!active && running_)
            stop();
    } catch (const std::exception&) {
        running_.reset();
        parts_.settings.httpServerActive = false;
        writeLog(LogErr, QStringLiteral("Error when activating server: server port may be in use"));
    }
    // Runs after every call that was not deferred, even one that changed nothing, so activeChanged
    // reports the actual state each time.
    showState();
    changing_ = false;

    // pending_ is cleared before the replay, so the nested call starts with no stale request, and
    // the request is replayed only when it differs from the state just reached.
    const std::optional<bool> next = std::exchange(pending_, std::nullopt);
    if (next && *next != isActive())
        SetWebServerActive(*next);
}

void WebServer::start() {
    // The settings' authentication mode replaces any value that setAuthMode stored before this
    // start.
    switches_.authMode = parts_.settings.authMode;
    auto running = std::make_unique<Running>(parts_, switches_, *this);
    // bind returns the port, or a negative value on failure; the bundle is then freed by its
    // unique_ptr before any listener exists.
    running->port = running->server.bind(parts_.settings.httpServerPort);
    if (running->port < 0)
        throw EngineError(
            QStringLiteral("The port %1 cannot be bound").arg(parts_.settings.httpServerPort));

    Running& r = *running;
    // The lambda refers into the heap bundle, which keeps its address when the unique_ptr later
    // moves into running_.
    r.listener = std::thread([&r] {
        r.server.run();
        r.listenerEnded = true;
    });
    // A stop before the listener runs would be lost.
    while (!r.server.isRunning() && !r.listenerEnded)
        std::this_thread::yield();
    // A listener that ended before isRunning turned true is joined here, because destroying a
    // std::thread that is still joinable ends the program.
    if (r.listenerEnded) {
        r.listener.join();
        throw EngineError(QStringLiteral("The listener ended at once"));
    }
    // The cleaner runs only when the session store reports sessions as enabled.
    if (r.sessions.enabled())
        r.cleaner.start();
    running_ = std::move(running);
}

void WebServer::stop() {
    // running_ is emptied first, so anything the event loop runs during the stop sees isActive
    // false and port 0.
    const std::unique_ptr<Running> running = std::move(running_);
    // Connection threads and the cleaner hand their log lines and grid rows to this thread and
    // wait until they are done: this thread keeps carrying them out while a helper waits.
    QEventLoop loop;
    // The cleaner stops first, then the server, and then the listener is joined. The quit is
    // queued last, so the loop carries out any work queued before it and only then returns.
    std::thread helper([&] {
        running->cleaner.stop();
        running->server.stop();
        running->listener.join();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The helper's work is already done when the loop quits; this join only collects its thread.
    helper.join();
    // No request runs any more: every session, even one created during the stop, ends here.
    running->sessions.endAll();
}

void WebServer::showState() {
    // The signal is sent before the log lines, and the state is read again for each line, from
    // running_ alone.
    emit activeChanged(isActive());
    if (isActive()) {
        writeLog(LogLog, QStringLiteral("HTTP server started: listening on port ") +
                             QString::number(running_->port));
        writeLog(LogLog, QStringLiteral("Connection mode: keep alive"));
    } else {
        writeLog(LogLog, QStringLiteral("Web server stopped"));
    }
    writeLog(LogLog, QString());
}

void WebServer::writeLog(int level, const QString& text) {
    // A shutdown that ran while a stop kept the event loop going has closed the log already.
    if (parts_.log.isOpen())
        parts_.log.WriteLog(level, text);
}

void WebServer::IdHTTPServerMainConnect() const {
    // wct_SessionSync receives the line only when the administrator view and Show connections are
    // both on.
    if (switches_.adminView && switches_.showConnections)
        wct_SessionSync::Post(SessionSyncKind::ThreadLog, 0, {}, {}, {}, {}, {}, {},
                              QStringLiteral("HTTP server: connect"));
}
