/*
 * Writes timestamped lines to Log-Engine.txt and keeps the last 201 in memory for the view.
 * WriteLog filters and labels a line. writeLine adds it to the view, signals it, and appends and
 * flushes it to the file. Once the file passes the size limit, RotateLog renames it to a
 * time-stamped name, deletes the oldest rotated log when the Log-Engine files exceed maxSizeLogs
 * MiB, and reopens a fresh file. The line-time format is built once from the locale.
 */
#include "EventLog.h"

#include "EngineError.h"
#include "Folders.h"
#include "Helpers.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString LogBaseName = QStringLiteral("Log-Engine");
const QString LogFileName = QStringLiteral("Log-Engine.txt");
constexpr int MaxRotateAttempts = 100;

// Applies edit to every unquoted run of one pattern letter; quoted literals stay as they are.
template <typename Edit> QString editRuns(const QString& format, QChar letter, Edit edit) {
    // Characters inside single quotes are copied unchanged, quotes included; an unclosed quote
    // copies the rest of the format.
    QString result;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            const qsizetype end = format.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? format.size() : end + 1;
            result += format.mid(i, stop - i);
            i = stop;
        } else if (c == letter) {
            qsizetype j = i;
            while (j < format.size() && format.at(j) == letter)
                ++j;
            result += edit(j - i);
            i = j;
        } else {
            result += c;
            ++i;
        }
    }
    return result;
}

// The locale's short date with a four-digit year and its long time without the time zone, as
// the log has always shown them (German: "dd.MM.yyyy HH:mm:ss").
QString logDateTimeFormat(const QLocale& locale) {
    const QString date =
        editRuns(locale.dateFormat(QLocale::ShortFormat), u'y',
                 [](qsizetype count) { return QString(count == 2 ? 4 : count, u'y'); });
    // Runs of 't' (the time zone) are dropped and the leftover space is trimmed: "HH:mm:ss t"
    // becomes "HH:mm:ss".
    const QString time = editRuns(locale.timeFormat(QLocale::LongFormat), u't', [](qsizetype) {
                             return QString();
                         }).trimmed();
    return date + u' ' + time;
}

} // namespace

EventLog::EventLog(Clock clock, QLocale locale, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), locale_(std::move(locale)),
      dateTimeFormat_(logDateTimeFormat(locale_)) {}

EventLog::~EventLog() {
    close();
}

void EventLog::open(const QString& logPath, int maxSizeLogs) {
    // Closing first lets open be called again, for example with a new folder.
    close();
    logPath_ = WithTrailingSeparator(logPath);
    maxSizeLogs_ = maxSizeLogs;
    QDir().mkpath(logPath_);
    file_.setFileName(logPath_ + LogFileName);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EngineError(
            QStringLiteral("Unable to open the log file %1: %2")
                .arg(QDir::toNativeSeparators(file_.fileName()), file_.errorString()));
}

void EventLog::close() {
    if (file_.isOpen())
        file_.close();
}

QString EventLog::fileName() const {
    return logPath_ + LogFileName;
}

void EventLog::WriteLog(int level, const QString& text) {
    // SYS lines are dropped entirely unless admin view is on; any level other than LogSys and
    // LogErr is labelled LOG.
    if (level == LogSys && !adminView_)
        return;
    const QString label = level == LogSys   ? QStringLiteral("SYS")
                          : level == LogErr ? QStringLiteral("ERR")
                                            : QStringLiteral("LOG");
    writeLine(lineTime(clock_()) + QStringLiteral(" > ") + label + QStringLiteral(": ") + text);
    // Checked after the write, so the line that crosses the limit still goes into the old file;
    // 2,097,279 bytes divide to 16384 and do not trigger a rotation.
    if (file_.size() / 128 > RotateBlocks)
        RotateLog();
}

void EventLog::writeThreadLine(const QString& text) {
    writeLine(lineTime(clock_()) + QStringLiteral(" > THR: ") + text);
}

void EventLog::clearView() {
    view_.clear();
    emit viewCleared();
}

QString EventLog::lineTime(const QDateTime& time) const {
    return locale_.toString(time, dateTimeFormat_);
}

void EventLog::writeLine(const QString& line) {
    // At 201 lines the oldest is dropped before appending, so the view never holds more than 201.
    if (view_.size() >= ViewLines)
        view_.removeFirst();
    view_.append(line);
    emit lineWritten(line);

    // Each line is written in the local 8-bit encoding with CRLF and flushed at once; a failure
    // raises only after the line is already in the view and has been signalled.
    const QByteArray bytes = line.toLocal8Bit() + "\r\n";
    if (file_.write(bytes) != bytes.size() || !file_.flush())
        throw EngineError(QStringLiteral("Unable to write to the log file %1: %2")
                              .arg(QDir::toNativeSeparators(fileName()), file_.errorString()));
}

void EventLog::RotateLog() {
    file_.close();
    // close() flushes pending data, so a write error that surfaces here is raised before the file
    // is moved.
    if (file_.error() != QFileDevice::NoError)
        throw EngineError(QStringLiteral("Unable to close the log file %1: %2")
                              .arg(QDir::toNativeSeparators(fileName()), file_.errorString()));

    const QString current = fileName();
    const QString stamp = clock_().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    bool moved = false;
    // The first target is Log-Engine_<stamp>.txt, then the suffixes _1 to _99; an existing name is
    // skipped rather than replaced, so two rotations within one second keep both files.
    for (int attempt = 0; attempt < MaxRotateAttempts && !moved; ++attempt) {
        const QString suffix = attempt == 0 ? QString() : QStringLiteral("_%1").arg(attempt);
        const QString target =
            logPath_ + LogBaseName + u'_' + stamp + suffix + QStringLiteral(".txt");
        moved = !QFile::exists(target) && QFile::rename(current, target);
    }

    // Truncating a file that could not be moved aside would lose its lines: keep appending to it
    // and try again with the next line.
    const QIODevice::OpenMode mode = moved ? QIODevice::WriteOnly | QIODevice::Truncate
                                           : QIODevice::WriteOnly | QIODevice::Append;
    // Pruning happens only after a move. With maxSizeLogs 100, a total of 100.9 MiB divides to 100
    // and keeps every file, while 101 MiB deletes one; at most one file goes per rotation, and a
    // negative limit counts as 0.
    if (moved && PrefixedFilesSize(logPath_, LogBaseName, false) / 1048576 >
                     static_cast<quint64>(std::max(maxSizeLogs_, 0)))
        DeleteOldestLog(logPath_);
    if (!file_.open(mode))
        throw EngineError(QStringLiteral("Unable to open the log file %1: %2")
                              .arg(QDir::toNativeSeparators(current), file_.errorString()));
}

void DeleteOldestLog(const QString& logPath) {
    const QDir dir(logPath);
    const QFileInfoList entries =
        dir.entryInfoList({LogBaseName + QStringLiteral("_*.*")},
                          QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    if (entries.isEmpty())
        return;

    // The name is kept beside its key: a size wider than nine digits would shift the name
    // within the key and point at the wrong file.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(entries.size());
    for (const QFileInfo& entry : entries)
        keyed.emplace_back(LogSortKey(DosDateTime(entry.lastModified().toLocalTime()),
                                      static_cast<quint32>(entry.size()), entry.fileName()),
                           entry.fileName());
    const auto oldest =
        std::min_element(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            // The key's fixed-width hex time makes text order chronological; equal times fall back
            // to size, then name.
            return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
        });
    QFile::remove(dir.filePath(oldest->second));
}

QString LogSortKey(quint32 dosDateTime, quint32 size, const QString& name) {
    // The time becomes 8 lower-case hex digits padded with zeros and the size is right-aligned in
    // 9 spaces, so keys compare field by field: a size of 5120 becomes "     5120".
    return QStringLiteral("%1 %2 ").arg(dosDateTime, 8, 16, QChar(u'0')).arg(size, 9) + name;
}

quint32 DosDateTime(const QDateTime& time) {
    if (!time.isValid())
        return 0;
    const QDate date = time.date();
    const QTime clock = time.time();
    // A DOS date holds the years 1980 to 2107 only.
    if (date.year() < 1980)
        return 0;
    const quint32 year = static_cast<quint32>(std::min(date.year() - 1980, 127));
    // Bits 25–31 hold the years since 1980, 21–24 the month, 16–20 the day, 11–15 the hour, 5–10
    // the minute and 0–4 the seconds halved: 13:45:31 stores 13, 45 and 15.
    return (year << 25) | (static_cast<quint32>(date.month()) << 21) |
           (static_cast<quint32>(date.day()) << 16) | (static_cast<quint32>(clock.hour()) << 11) |
           (static_cast<quint32>(clock.minute()) << 5) | static_cast<quint32>(clock.second() / 2);
}
