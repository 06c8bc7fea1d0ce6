/*
 * Holds the five site names under one mutex. reread loads one name from Monitor.ini each time it
 * is called, and setName refuses entry 0, so "Unknown" is never replaced.
 */
#include "monitor/SiteNames.h"

#include "core/IniFile.h"

#include <QMutexLocker>

SiteNames::SiteNames() {
    names_[0] = QStringLiteral("Unknown");
}

QString SiteNames::name(int site) const {
    if (site < 0 || site >= Count)
        return {};
    QMutexLocker lock(&mutex_);
    return names_[static_cast<size_t>(site)];
}

void SiteNames::setName(int site, const QString& name) {
    if (site < 1 || site >= Count)
        return;
    QMutexLocker lock(&mutex_);
    names_[static_cast<size_t>(site)] = name;
}

void SiteNames::readAll(const QString& monitorIniPath) {
    for (int site = 1; site < Count; ++site)
        reread(site, monitorIniPath);
}

void SiteNames::reread(int site, const QString& monitorIniPath) {
    if (site < 1 || site >= Count)
        return;
    // The file name is appended to the path as it stands, so monitorIniPath must end with a
    // separator; a missing key gives an empty name.
    const IniFile monitorIni(monitorIniPath + QStringLiteral("Monitor.ini"));
    setName(site, monitorIni.readString(QStringLiteral("Site%1").arg(site), QStringLiteral("Name"),
                                        QString()));
}
