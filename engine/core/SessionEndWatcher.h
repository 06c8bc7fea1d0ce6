#pragma once

#include <QObject>

// Turns the system's "the session (or this process) is ending" into one signal on the main
// thread: SIGTERM, SIGINT and SIGHUP on POSIX systems, the session manager's request everywhere.
class SessionEndWatcher : public QObject {
    Q_OBJECT
public:
    explicit SessionEndWatcher(QObject* parent = nullptr);
    ~SessionEndWatcher() override;

signals:
    void sessionEnding();

private:
    void installPlatformHandlers();
    void removePlatformHandlers();
};
