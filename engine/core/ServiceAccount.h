#pragma once

#include <QString>
#include <QStringList>

// The installation's identity at the maker's update service, from Service.ini beside Engine.ini.
// The installer writes that file; the program only reads it.
struct ServiceAccount {
    QString accountId;
    QString customerId;
    QString customerKey; // secret
    QString webUser;
    QString webPassword; // secret
    QString adminAccessCode; // secret

    // Names of the keys that were missing or empty, as "[Section] Key", for one start-up line.
    QStringList missing;
};

ServiceAccount ReadServiceAccount(const QString& serviceIniFile);
