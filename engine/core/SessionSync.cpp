#include "SessionSync.h"

#include <QMetaObject>
#include <QThread>
#include <atomic>

namespace {
std::atomic<SessionSyncReceiver*> receiver{nullptr};
}

void wct_SessionSync::Post(SessionSyncKind kind, int row, const QDateTime& started,
                           const QString& sessionId, const QString& remoteIp, const QString& port,
                           const QString& userName, const QDateTime& lastAccess,
                           const QString& text) {
    const wct_SessionSync sync{kind, row,      started,    sessionId, remoteIp,
                               port, userName, lastAccess, text};
    SessionSyncReceiver* target = receiver.load();
    if (!target)
        return;
    // A blocking call into the receiver's own thread would wait for itself.
    if (QThread::currentThread() == target->thread()) {
        target->deliver(sync);
        return;
    }
    // The queued calls run one at a time on the main thread, so posts from several server
    // threads never interleave there.
    QMetaObject::invokeMethod(
        target, [target, &sync] { target->deliver(sync); }, Qt::BlockingQueuedConnection);
}

SessionSyncReceiver::SessionSyncReceiver(QObject* parent) : QObject(parent) {
    receiver.store(this);
}

SessionSyncReceiver::~SessionSyncReceiver() {
    SessionSyncReceiver* self = this;
    receiver.compare_exchange_strong(self, nullptr);
}

void SessionSyncReceiver::deliver(const wct_SessionSync& sync) {
    emit synced(sync);
}
