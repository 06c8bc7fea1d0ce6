#pragma once

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QString>

// The ordered name=value texts of one web session.
class SessionVariables {
public:
    // Empty when there is no such variable.
    QString value(const QString& name) const;
    // Changes the variable, or appends it when it is new.
    void set(const QString& name, const QString& value);
    bool isOn(const QString& name) const { return value(name) == u'1'; }
    const QList<QPair<QString, QString>>& list() const { return list_; }

private:
    QList<QPair<QString, QString>> list_;
};

// One browser's session. Several connections of the same browser use it at once: every access
// to its variables and last stamp holds its own lock.
class WebSession {
public:
    // row: its row of the sessions grid, 1 to 20, or 0 when it has none.
    WebSession(QString id, QString remoteHost, QDateTime started, int row);

    const QString& id() const { return id_; }
    const QString& remoteHost() const { return remoteHost_; }
    const QDateTime& started() const { return started_; }
    int row() const { return row_; }

    QDateTime lastStamp() const;
    void touch(const QDateTime& now);

    QString value(const QString& name) const;
    void set(const QString& name, const QString& value);
    QList<QPair<QString, QString>> variables() const;

    // Runs work with the variables locked, for a read-then-write that must not interleave.
    template <typename Work> auto withVariables(Work work) {
        QMutexLocker lock(&mutex_);
        return work(variables_);
    }

private:
    const QString id_;
    const QString remoteHost_;
    const QDateTime started_;
    const int row_;
    mutable QMutex mutex_;
    QDateTime lastStamp_;
    SessionVariables variables_;
};
