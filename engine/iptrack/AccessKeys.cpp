/*
 * Keeps the current and previous access keys and the last public IP under one mutex, and hands out
 * copies. renew() draws the new key before locking, so the lock covers only the two assignments.
 */
#include "iptrack/AccessKeys.h"

#include "core/Helpers.h"

#include <QMutexLocker>

void AccessKeys::initialise() {
    QMutexLocker lock(&mutex_);
    previous_ = RandomKey(KeyLength);
    current_ = RandomKey(KeyLength);
}

void AccessKeys::renew() {
    const QString fresh = RandomKey(KeyLength);
    QMutexLocker lock(&mutex_);
    // Previous takes the current key before it is overwritten.
    previous_ = current_;
    current_ = fresh;
}

QString AccessKeys::current() const {
    QMutexLocker lock(&mutex_);
    return current_;
}

QString AccessKeys::previous() const {
    QMutexLocker lock(&mutex_);
    return previous_;
}

QString AccessKeys::publicIP() const {
    QMutexLocker lock(&mutex_);
    return publicIP_;
}

void AccessKeys::setPublicIP(const QString& ip) {
    QMutexLocker lock(&mutex_);
    publicIP_ = ip;
}
