#pragma once

#include "core/Clock.h"
#include "web/RequestHandler.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class AccessKeys;
class Engine;
class EventLog;
class LocalAccounts;
class SiteNames;
struct EngineSettings;

// The program's web server, IdHTTPServerMain: started and stopped on the main thread, it logs
// its state and tells the window, which shows it on the toolbar button and in status panel 4.
class WebServer : public QObject {
    Q_OBJECT
public:
    // The pieces of the program the server works with; they outlive it.
    struct Parts {
        EventLog& log;
        // Port and session time-out are taken at each start; the desired state turns false when
        // a start fails.
        EngineSettings& settings;
        AccessKeys& accessKeys;
        LocalAccounts& localAccounts;
        const SiteNames& siteNames;
        const QString& localIP;
        QString htmlFolder; // AppDir + "HTML/"
        Clock clock;
    };

    explicit WebServer(Parts parts, QObject* parent = nullptr);
    // On the engine's pieces, following its requests to start and stop, its administrator view
    // and its authentication mode.
    explicit WebServer(Engine& engine, QObject* parent = nullptr);
    ~WebServer() override;

    bool isActive() const { return running_ != nullptr; }
    // The port listened on while active.
    int port() const;

public slots:
    // The only way to start or stop the server; never raises. Ends with the state's log lines
    // and activeChanged.
    void SetWebServerActive(bool active);
    void setAdminView(bool on);
    // The administrator view's "Show connections" and "Show GET headers".
    void setShowConnections(bool on);
    void setShowHeaders(bool on);
    void setAuthMode(int authMode);

signals:
    // The server's actual state after each SetWebServerActive.
    void activeChanged(bool active);

private:
    struct Running;

    void start();
    void stop();
    void showState();
    void writeLog(int level, const QString& text);
    void IdHTTPServerMainConnect() const;

    Parts parts_;
    WebSwitches switches_;
    std::unique_ptr<Running> running_;
    bool changing_ = false;
    std::optional<bool> pending_;
};
