#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>

// Writes the capture program's files for sites 1 to 4 under one data folder:
// Captures/Web/snapshot_<n>_now.jpg and _thu.jpg (replaced in place), stored snapshots
// Captures/Snaps/snapshot_<n>_<yyyyMMdd_HHmmss>.jpg with their thumbnails under Thumb/, and
// Monitor.ini with the site names.
class CaptureWriter {
public:
    explicit CaptureWriter(const QString& dataFolder);

    QString webFolder() const { return data_ + QStringLiteral("Captures/Web/"); }
    QString snapsFolder() const { return data_ + QStringLiteral("Captures/Snaps/"); }

    // Writes Monitor.ini unless it exists, so names an operator changed stay.
    void writeMonitorIni(const std::array<QString, 4>& names) const;
    QString siteName(int site) const;

    // One capture of a site at the given time: latest picture, thumbnail and stored snapshot.
    void capture(int site, const QDateTime& time) const;

    static constexpr int DrawnHistoryLimit = 2000;

    // count stored snapshots of a site, one every stepSeconds back from last.
    void fillHistory(int site, const QDateTime& last, int count, int stepSeconds) const;

private:
    static QString stamp(const QDateTime& time);
    QByteArray picture(int site, const QDateTime& time, int width, int height) const;
    static void writeReplacing(const QString& file, const QByteArray& bytes);

    QString data_;
};
