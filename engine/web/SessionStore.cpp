/*
 * Keeps live sessions in a map guarded by one mutex, together with the identifiers being started
 * and the grid rows in use. obtain finds or creates a session. end, endAll and endIdle take
 * sessions out of the map under the lock and run their end events after releasing it, so grid and
 * log posts happen unlocked. SessionCleaner calls endIdle from its own thread until it is stopped.
 */
#include "web/SessionStore.h"

#include "core/Helpers.h"
#include "core/SessionGrid.h"
#include "core/SessionSync.h"

#include <vector>

namespace {

void postLine(const QString& text) {
    wct_SessionSync::Post(SessionSyncKind::ThreadLog, 0, {}, {}, {}, {}, {}, {}, text);
}

} // namespace

SessionStore::SessionStore(qint64 timeOutMs, Clock clock, const std::atomic<bool>& adminView,
                           std::function<QString(const QDateTime&)> regionalTime)
    : timeOutMs_(timeOutMs), clock_(std::move(clock)), adminView_(adminView),
      regionalTime_(std::move(regionalTime)) {}

SessionStore::Found SessionStore::obtain(const QStringList& cookieIds, const QString& remoteAddr) {
    const QDateTime now = clock_();
    Found found;
    {
        QMutexLocker lock(&mutex_);
        // Cookie values are tried in order; the first one naming a live session wins and has its
        // stamp renewed.
        for (const QString& id : cookieIds) {
            const auto it = sessions_.find(id);
            if (it != sessions_.end()) {
                it->second->touch(now);
                found.session = it->second;
                break;
            }
        }
    }

    if (!found.session) {
        QString id;
        int row = 0;
        {
            QMutexLocker lock(&mutex_);
            // The identifier, its reservation in starting_ and the row are all taken under one
            // lock, so concurrent creations never share an identifier or a row.
            id = drawId();
            starting_.insert(id);
            row = takeRow();
        }
        found.session = std::make_shared<WebSession>(id, remoteAddr, now, row);
        found.created = true;
        // Until it is in the list nothing can end it, so its row opens before it can close.
        IdHTTPServerMainSessionStart(*found.session);
        QMutexLocker lock(&mutex_);
        starting_.remove(id);
        sessions_.emplace(id, found.session);
    }

    // adminView_ is read at each call, so a change made by the main thread affects the next log
    // line.
    if (adminView_)
        postLine((found.created ? QStringLiteral("Created session ")
                                : QStringLiteral("Recovered session ")) +
                 QStringLiteral("(ID: ") + found.session->id() + QStringLiteral(", Remote host: ") +
                 remoteAddr + QStringLiteral(" < ") + found.session->remoteHost() +
                 QStringLiteral(", Last stamp: ") + GridTime(found.session->lastStamp()) + u')');
    return found;
}

void SessionStore::showRequest(const WebSession& session, int clientPort,
                               const QString& userName) const {
    // Row 0 means every grid row was taken when the session started, so there is no row to show.
    if (session.row() == 0)
        return;
    wct_SessionSync::Post(SessionSyncKind::RowUpdated, session.row(), {}, {}, {},
                          QString::number(clientPort), userName, session.lastStamp(), {});
}

bool SessionStore::end(const QString& id) {
    std::shared_ptr<WebSession> session;
    {
        QMutexLocker lock(&mutex_);
        const auto it = sessions_.find(id);
        if (it == sessions_.end())
            return false;
        // The session leaves the map under the lock; a second end with the same id finds nothing
        // and returns false.
        session = std::move(it->second);
        sessions_.erase(it);
    }
    IdHTTPServerMainSessionEnd(*session);
    return true;
}

void SessionStore::endAll() {
    std::map<QString, std::shared_ptr<WebSession>> ending;
    {
        QMutexLocker lock(&mutex_);
        // Swapping empties the list in one step, so sessions created afterwards are untouched, and
        // the end events run without holding the lock.
        ending.swap(sessions_);
    }
    for (const auto& [id, session] : ending)
        IdHTTPServerMainSessionEnd(*session);
}

void SessionStore::endIdle() {
    const QDateTime now = clock_();
    std::vector<std::shared_ptr<WebSession>> ending;
    {
        QMutexLocker lock(&mutex_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            // With a time-out of 60000 ms, a session last stamped 60001 ms before now ends, while
            // one stamped exactly 60000 ms before stays.
            if (it->second->lastStamp().msecsTo(now) > timeOutMs_) {
                ending.push_back(std::move(it->second));
                it = sessions_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& session : ending)
        IdHTTPServerMainSessionEnd(*session);
}

qsizetype SessionStore::count() const {
    QMutexLocker lock(&mutex_);
    return static_cast<qsizetype>(sessions_.size());
}

QString SessionStore::drawId() const {
    QString id;
    // Identifiers are 15 characters drawn from 62 letters and digits; a draw repeats while it
    // matches a live or starting session, which the caller's lock keeps stable.
    do
        id =
            RandomText(IdLength, u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    while (sessions_.count(id) != 0 || starting_.contains(id));
    return id;
}

int SessionStore::takeRow() {
    // rowTaken_ is indexed from 0 for rows 1 to GridRows; the lowest free row is taken, and 0
    // means all 20 are in use.
    for (int row = 1; row <= GridRows; ++row)
        if (!rowTaken_[row - 1]) {
            rowTaken_[row - 1] = true;
            return row;
        }
    return 0;
}

void SessionStore::IdHTTPServerMainSessionStart(WebSession& session) {
    // The session variables start with scripts on, Auth and Thumbs at "0" and Current at the
    // latest marker "now"; Index holds the grid row only when there is one.
    session.withVariables([&](SessionVariables& variables) {
        variables.set(QStringLiteral("SessionID"), session.id());
        variables.set(QStringLiteral("Scripts"), QStringLiteral("1"));
        variables.set(QStringLiteral("Auth"), QStringLiteral("0"));
        variables.set(QStringLiteral("Status"), QString());
        variables.set(QStringLiteral("Current"), QStringLiteral("now"));
        variables.set(QStringLiteral("Thumbs"), QStringLiteral("0"));
        variables.set(QStringLiteral("UserName"), QString());
        variables.set(QStringLiteral("LocalMode"), QStringLiteral("0"));
        variables.set(QStringLiteral("PublicIP"), session.remoteHost());
        if (session.row() != 0)
            variables.set(QStringLiteral("Index"), QString::number(session.row()));
    });
    if (session.row() != 0)
        wct_SessionSync::Post(SessionSyncKind::RowOpened, session.row(), session.started(),
                              session.id(), session.remoteHost(), {}, {}, {}, {});

    QString line = QStringLiteral("Session started at ") + session.remoteHost();
    if (adminView_)
        line += QStringLiteral(" (ID: ") + session.id() + u')';
    postLine(line + QStringLiteral(" ..."));
}

void SessionStore::IdHTTPServerMainSessionEnd(const WebSession& session) {
    if (session.row() != 0) {
        wct_SessionSync::Post(SessionSyncKind::RowCleared, session.row(), {}, {}, {}, {}, {}, {},
                              {});
        // Freed only once the grid shows the row empty: a new session may open it right away.
        QMutexLocker lock(&mutex_);
        rowTaken_[session.row() - 1] = false;
    }

    QString line = QStringLiteral("... session ended at ") + session.remoteHost();
    if (adminView_)
        line += QStringLiteral(" (ID: ") + session.id() + QStringLiteral(", Last stamp: ") +
                regionalTime_(session.lastStamp()) + u')';
    postLine(line);
}

SessionCleaner::~SessionCleaner() {
    stop();
}

void SessionCleaner::start() {
    stopping_ = false;
    // The wait returns true once stop sets stopping_; otherwise, after each interval, idle
    // sessions end with the lock released, so stop is never blocked by endIdle.
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(IntervalMs),
                               [this] { return stopping_; })) {
            lock.unlock();
            store_.endIdle();
            lock.lock();
        }
    });
}

void SessionCleaner::stop() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        // stopping_ is set under the mutex so the waiting thread cannot miss it between checking
        // the predicate and sleeping.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}
