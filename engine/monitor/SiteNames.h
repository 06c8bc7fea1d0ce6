#pragma once

#include <QMutex>
#include <QString>
#include <array>

// The Monitor's site names: entry 0 is "Unknown", entries 1 to 4 come from Monitor.ini.
// Written on the main thread, read by web server threads; one name is copied under the lock.
class SiteNames {
public:
    static constexpr int Count = 5;

    SiteNames();

    // Empty for a number outside 0..4.
    QString name(int site) const;
    void setName(int site, const QString& name);

    // All four sites from MonitorIniPath + "Monitor.ini".
    void readAll(const QString& monitorIniPath);
    // One site again, after a "Change[Site<n>, Name]" message.
    void reread(int site, const QString& monitorIniPath);

private:
    mutable QMutex mutex_;
    std::array<QString, Count> names_;
};
