#pragma once

#include <QMutex>
#include <QString>

// The two access keys handed to the update service and the public IP last seen. One lock guards
// all three: the checkout renews them while request threads compare keys.
class AccessKeys {
public:
    static constexpr int KeyLength = 10;

    // Previous first, then current, both fresh.
    void initialise();
    // The current key becomes the previous one and a fresh key the current one.
    void renew();

    QString current() const;
    QString previous() const;
    QString publicIP() const;
    void setPublicIP(const QString& ip);

private:
    mutable QMutex mutex_;
    QString current_;
    QString previous_;
    QString publicIP_;
};
