#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

enum class SessionSyncKind { RowOpened = 0, RowUpdated = 1, ThreadLog = 2, RowCleared = 3 };

// One update that a web server thread hands to the main thread: a sessions grid row or a log
// line. Post blocks the calling thread until the main thread has carried it out; on the main
// thread itself it runs at once.
struct wct_SessionSync {
    SessionSyncKind Kind = SessionSyncKind::ThreadLog;
    int Row = 0;
    QDateTime Started;
    QString SessionID;
    QString RemoteIP;
    QString Port;
    QString UserName;
    QDateTime LastAccess;
    QString Text;

    static void Post(SessionSyncKind kind, int row, const QDateTime& started,
                     const QString& sessionId, const QString& remoteIp, const QString& port,
                     const QString& userName, const QDateTime& lastAccess, const QString& text);
};

// Lives on the main thread and carries out what Post hands over by emitting synced there.
// Exactly one exists while the program runs; Post without one does nothing.
class SessionSyncReceiver : public QObject {
    Q_OBJECT
public:
    explicit SessionSyncReceiver(QObject* parent = nullptr);
    ~SessionSyncReceiver() override;

    void deliver(const wct_SessionSync& sync);

signals:
    void synced(const wct_SessionSync& sync);
};
