#pragma once

#include "core/Clock.h"
#include "web/WebSession.h"

#include <QMutex>
#include <QSet>
#include <QStringList>
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// The list of live web sessions and their rows in the sessions grid. Connection threads, the
// cleaner and the main thread use it at once; look-up, creation and removal are each atomic.
// Whoever removes a session from the list runs its end event, so it runs exactly once.
class SessionStore {
public:
    static constexpr int GridRows = 20;
    static constexpr int IdLength = 15;

    // timeOutMs: idle time after which a session ends; 0 or less switches sessions off.
    // adminView: whether log lines show identifiers. regionalTime: the user's date and time.
    SessionStore(qint64 timeOutMs, Clock clock, const std::atomic<bool>& adminView,
                 std::function<QString(const QDateTime&)> regionalTime);
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    bool enabled() const { return timeOutMs_ > 0; }

    struct Found {
        std::shared_ptr<WebSession> session;
        bool created = false;
    };
    // The first live session among the cookie values (its last stamp set to now), or a new one.
    Found obtain(const QStringList& cookieIds, const QString& remoteAddr);
    // Shows a request of the session in its grid row, if it has one.
    void showRequest(const WebSession& session, int clientPort, const QString& userName) const;
    // Ends the session on the calling thread; false when it had already ended.
    bool end(const QString& id);
    void endAll();
    // Ends every session idle for longer than the time-out.
    void endIdle();

    qsizetype count() const;

private:
    QString drawId() const;
    int takeRow();
    void IdHTTPServerMainSessionStart(WebSession& session);
    void IdHTTPServerMainSessionEnd(const WebSession& session);

    const qint64 timeOutMs_;
    const Clock clock_;
    const std::atomic<bool>& adminView_;
    const std::function<QString(const QDateTime&)> regionalTime_;

    mutable QMutex mutex_;
    std::map<QString, std::shared_ptr<WebSession>> sessions_;
    QSet<QString> starting_; // drawn identifiers whose sessions are not yet in the list
    std::array<bool, GridRows> rowTaken_{};
};

// Ends idle sessions about once a second on a thread of its own, from start() until stop().
class SessionCleaner {
public:
    static constexpr int IntervalMs = 1000;

    explicit SessionCleaner(SessionStore& store) : store_(store) {}
    ~SessionCleaner();

    void start();
    // Waits for the thread; its end events may wait for the main thread meanwhile.
    void stop();

private:
    SessionStore& store_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};
