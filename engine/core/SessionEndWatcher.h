#pragma once

#include <QObject>

// Turns the system's "the session (or this process) is ending" into one signal on the main
// thread: SIGTERM, SIGINT and SIGHUP on POSIX systems. The window adds the session manager's
// request, which Qt raises for WM_QUERYENDSESSION too.
class SessionEndWatcher : public QObject {
    Q_OBJECT
public:
    explicit SessionEndWatcher(QObject* parent = nullptr);

signals:
    void sessionEnding();
};
