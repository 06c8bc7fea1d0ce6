/*
 * Stores a session's variables as an ordered list and guards each session's stamp and variables
 * with the session's own mutex. Each WebSession accessor holds the lock for a single read or write
 * and returns its result by value, so no caller keeps a reference into data that another
 * connection may change.
 */
#include "web/WebSession.h"

QString SessionVariables::value(const QString& name) const {
    // Names match exactly, case included, unlike request parameters; the first match is returned.
    for (const auto& [key, value] : list_)
        if (key == name)
            return value;
    return {};
}

void SessionVariables::set(const QString& name, const QString& value) {
    for (auto& pair : list_)
        if (pair.first == name) {
            pair.second = value;
            return;
        }
    list_.append({name, value});
}

WebSession::WebSession(QString id, QString remoteHost, QDateTime started, int row)
    : id_(std::move(id)), remoteHost_(std::move(remoteHost)), started_(std::move(started)),
      row_(row), lastStamp_(started_) {}

QDateTime WebSession::lastStamp() const {
    QMutexLocker lock(&mutex_);
    return lastStamp_;
}

void WebSession::touch(const QDateTime& now) {
    QMutexLocker lock(&mutex_);
    lastStamp_ = now;
}

QString WebSession::value(const QString& name) const {
    QMutexLocker lock(&mutex_);
    return variables_.value(name);
}

void WebSession::set(const QString& name, const QString& value) {
    QMutexLocker lock(&mutex_);
    variables_.set(name, value);
}

QList<QPair<QString, QString>> WebSession::variables() const {
    QMutexLocker lock(&mutex_);
    return variables_.list();
}
