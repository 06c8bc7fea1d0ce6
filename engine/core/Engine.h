#pragma once

#include "Clock.h"
#include "EngineSettings.h"
#include "EventLog.h"
#include "Folders.h"
#include "IniFile.h"
#include "ServiceAccount.h"
#include "SessionGrid.h"
#include "SessionSync.h"
#include "accounts/LocalAccounts.h"
#include "iptrack/AccessKeys.h"
#include "monitor/SiteNames.h"

#include <QFlags>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <atomic>
#include <memory>

// The parts of ApplySettings; they always run in the order of this list, whatever order the
// caller names them in. The bit values are those the settings code has always used.
enum class ApplyPart {
    ApplySave = 1,
    ApplyWebServer = 2,
    ApplyIPCheck = 4,
    ApplyAccounts = 8,
    ApplyAuthView = 16,
};
Q_DECLARE_FLAGS(ApplyParts, ApplyPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(ApplyParts)
inline constexpr ApplyParts AllApplyParts = ApplyParts(31);

inline const QString ProgramVersion = QStringLiteral("1.00.043");

// The program's model: settings, log, keys, accounts, site names, timers, and the start-up and
// shutdown sequences. The main window drives it and shows what it signals; it knows no widget.
class Engine : public QObject {
    Q_OBJECT
public:
    static constexpr int MessagesInterval = 5000;

    // appDir: folder of the executable; appDataFolder: GetUserAppDataFolder() or a test folder.
    Engine(const QString& appDir, const QString& appDataFolder, Clock clock = SystemClock(),
           QObject* parent = nullptr);
    ~Engine() override;

    // The model's first half of start-up: settings, log, service account, query prefix, access
    // keys, sessions grid, stale messages. Raises when the log cannot be opened.
    void startUpPrepare();
    // The second half: local accounts, the service's web users, site names, LocalIP, then
    // ApplySettings with all parts.
    void startUpApply();
    // The orderly end: timers off, AppClosing, requests cut off, web server stopped, position
    // and language saved, closing lines logged, log closed.
    void shutdown(QPoint windowPos, int language);

    void ApplySettings(ApplyParts parts);
    // One look at the Monitor's message folder; the message timer runs it every 5000 ms.
    void TimerMessagesTimer();

    const Folders& folders() const { return folders_; }
    IniFile& engineIni() { return engineIni_; }
    EngineSettings& settings() { return settings_; }
    const ServiceAccount& serviceAccount() const { return serviceAccount_; }
    const QString& serviceQueryPrefix() const { return serviceQueryPrefix_; }
    const QString& localIP() const { return localIP_; }
    EventLog& log() { return log_; }
    SessionGrid& sessionGrid() { return sessionGrid_; }
    LocalAccounts& localAccounts() { return localAccounts_; }
    SiteNames& siteNames() { return siteNames_; }
    AccessKeys& accessKeys() { return accessKeys_; }
    QTimer& timerCheckoutIP() { return timerCheckoutIP_; }
    QTimer& timerMessages() { return timerMessages_; }

    void WriteLog(int level, const QString& text) { log_.WriteLog(level, text); }

    bool adminView() const { return adminView_; }
    void setAdminView(bool on);
    bool appClosing() const { return appClosing_; }
    std::atomic<bool> IPRequestActive{false};
    std::atomic<bool> UsersRequestActive{false};

signals:
    void adminViewChanged(bool on);
    // Start-up, right after the local accounts: the service's web users are to be loaded.
    void serviceUsersLoadRequested();
    // ApplyWebServer: the web server is to run exactly when active is true.
    void webServerActiveRequested(bool active);
    // ApplyAuthView: the settings dialog shows the authentication mode.
    void authModeShown(int authMode);
    // ApplyIPCheck: the timer is set; stateChanged when it was switched on or off.
    void ipCheckApplied(bool stateChanged);
    // Shutdown: requests to the update service still in flight are to be cut off.
    void requestsCutOff();
    // A Monitor message asked the program to end.
    void exitRequested();
    // An error the operator must see that no caller can handle (an unreadable message file).
    void errorRaised(const QString& message);

private:
    void logSeparatorBlock(const QString& title);

    Clock clock_;
    Folders folders_;
    IniFile engineIni_;
    EngineSettings settings_;
    ServiceAccount serviceAccount_;
    QString serviceQueryPrefix_;
    QString localIP_;
    EventLog log_;
    SessionSyncReceiver syncReceiver_;
    SessionGrid sessionGrid_;
    LocalAccounts localAccounts_;
    SiteNames siteNames_;
    AccessKeys accessKeys_;
    QTimer timerCheckoutIP_;
    QTimer timerMessages_;
    std::atomic<bool> adminView_{false};
    bool appClosing_ = false;
};
