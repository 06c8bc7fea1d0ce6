/*
 * Coordinates the program's model. The constructor resolves the folders, routes session-sync
 * messages and starts the message timer. startUpPrepare and then startUpApply read the settings,
 * open the log and apply everything, and shutdown undoes this. Work the window must do is asked
 * for through signals. appClosing_ is the shared stop flag: once shutdown sets it,
 * TimerMessagesTimer and startUpApply return early.
 */
#include "Engine.h"

#include "EngineError.h"
#include "Helpers.h"
#include "iptrack/ServiceRequest.h"
#include "monitor/MessageFiles.h"

#include <QDir>

namespace {
const QString Separator = QString(47, QLatin1Char('='));
}

// Members are built in declaration order, so folders_ exists before engineIni_ reads its path, and
// log_ receives the stored clock_ rather than the moved-from parameter; ResolveFolders may raise
// EngineError from here.
Engine::Engine(const QString& appDir, const QString& appDataFolder, Clock clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)),
      folders_(ResolveFolders(WithTrailingSeparator(appDir), appDataFolder)),
      engineIni_(folders_.engineIni()), log_(clock_) {
    // Relative folder settings in Engine.ini are taken from the program folder.
    QDir::setCurrent(folders_.appDir);

    connect(&syncReceiver_, &SessionSyncReceiver::synced, this, [this](const wct_SessionSync& s) {
        // Only ThreadLog entries go to the log; every other kind updates the session grid.
        if (s.Kind != SessionSyncKind::ThreadLog) {
            sessionGrid_.apply(s);
            return;
        }
        // A server thread's line must not carry a log failure back into the event loop.
        try {
            log_.writeThreadLine(s.Text);
        } catch (const EngineError& e) {
            emit errorRaised(e.message());
        }
    });

    // The timer runs from construction, before any settings exist; TimerMessagesTimer skips its
    // work until the message folder is known.
    timerMessages_.setInterval(MessagesInterval);
    connect(&timerMessages_, &QTimer::timeout, this, &Engine::TimerMessagesTimer);
    timerMessages_.start();
}

Engine::~Engine() = default;

void Engine::setAdminView(bool on) {
    adminView_ = on;
    log_.setAdminView(on);
    emit adminViewChanged(on);
}

void Engine::startUpPrepare() {
    // Settings come first because the admin flag, the log folder and the size limit are all needed
    // before the log opens; an EngineError from open ends start-up here.
    settings_ = ReadEngineSettings(engineIni_, folders_.dataDir);
    if (settings_.adminLog)
        setAdminView(true);

    log_.open(settings_.logPath, settings_.maxSizeLogs);
    logSeparatorBlock(QStringLiteral("Application started"));

    serviceAccount_ = ReadServiceAccount(folders_.serviceIni());
    // A service account with missing keys is only logged; start-up continues.
    if (!serviceAccount_.missing.isEmpty())
        WriteLog(LogErr, QStringLiteral("Service account incomplete, missing in %1: %2")
                             .arg(QDir::toNativeSeparators(folders_.serviceIni()),
                                  serviceAccount_.missing.join(QStringLiteral(", "))));

    serviceQueryPrefix_ = ServiceQueryPrefix(serviceAccount_);
    accessKeys_.initialise();
    sessionGrid_.clearSessionRows();
    DeleteStaleMessages(settings_.httpServerMessagesPath);
}

void Engine::startUpApply() {
    localAccounts_.LoadLocalAccounts(engineIni_, serviceAccount_);
    emit serviceUsersLoadRequested();
    // The load waits in a nested loop, where the program may already have been ended.
    if (appClosing_)
        return;
    siteNames_.readAll(settings_.monitorIniPath);
    localIP_ = GetLocalIP();
    // AllApplyParts is 31, every bit, so start-up also saves the settings and the local accounts.
    ApplySettings(AllApplyParts);
}

// The parts run in the order web server, auth mode, IP check, save, accounts, whatever bits are
// set.
void Engine::ApplySettings(ApplyParts parts) {
    if (parts & ApplyPart::ApplyWebServer)
        emit webServerActiveRequested(settings_.httpServerActive);
    if (parts & ApplyPart::ApplyAuthView)
        emit authModeShown(settings_.authMode);
    if (parts & ApplyPart::ApplyIPCheck) {
        // Compared before the timer is touched: a running timer with checks now off, or a stopped
        // one with checks now on, gives true.
        const bool stateChanged = timerCheckoutIP_.isActive() != settings_.ipCheckActive;
        timerCheckoutIP_.setInterval(settings_.ipCheckPeriod);
        if (settings_.ipCheckActive)
            timerCheckoutIP_.start();
        else
            timerCheckoutIP_.stop();
        emit ipCheckApplied(stateChanged);
    }
    if (parts & ApplyPart::ApplySave)
        SaveEngineSettings(engineIni_, settings_);
    if (parts & ApplyPart::ApplyAccounts)
        localAccounts_.SaveLocalAccounts(engineIni_);
}

void Engine::shutdown(QPoint windowPos, int language) {
    timerCheckoutIP_.stop();
    timerMessages_.stop();
    // Set before requestsCutOff so handlers of that signal, and a nested loop still inside
    // startUpApply, already see the program closing.
    appClosing_ = true;
    emit requestsCutOff();
    emit webServerActiveRequested(false);

    engineIni_.writeInteger(QStringLiteral("General"), QStringLiteral("Top"), windowPos.y());
    engineIni_.writeInteger(QStringLiteral("General"), QStringLiteral("Left"), windowPos.x());
    engineIni_.writeInteger(QStringLiteral("General"), QStringLiteral("Language"), language);

    // The log is closed last so the closing block still reaches the file.
    logSeparatorBlock(QStringLiteral("Closing application"));
    log_.close();
}

void Engine::logSeparatorBlock(const QString& title) {
    WriteLog(LogLog, Separator);
    WriteLog(LogLog, title);
    WriteLog(LogLog, Separator);
    WriteLog(LogLog, QString());
}

void Engine::TimerMessagesTimer() {
    // Before start-up has read the folder settings there is no message folder to look at.
    if (settings_.httpServerMessagesPath.isEmpty() || appClosing_)
        return;
    bool exit = false;
    try {
        exit = ProcessMessages(settings_.httpServerMessagesPath, settings_.monitorIniPath,
                               siteNames_);
    } catch (const EngineError& e) {
        emit errorRaised(e.message());
        return;
    }
    // Errors raised here have no caller to go to, so they become errorRaised; a true result from
    // ProcessMessages becomes exitRequested.
    if (exit)
        emit exitRequested();
}
