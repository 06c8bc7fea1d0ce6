#pragma once

#include "Clock.h"

#include <QFile>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>

enum LogLevel { LogSys = 0, LogErr = 3, LogLog = 4 };

// The rotating event log Log-Engine.txt and the last lines that the log view shows.
// Main thread only: server threads reach it through wct_SessionSync.
class EventLog : public QObject {
    Q_OBJECT
public:
    static constexpr int ViewLines = 201;
    static constexpr qint64 RotateBlocks = 16384; // of 128 bytes: rotate at 2,097,280 bytes

    explicit EventLog(Clock clock = SystemClock(), QLocale locale = QLocale::system(),
                      QObject* parent = nullptr);
    ~EventLog() override;

    // Opens LogPath/Log-Engine.txt for appending (created when missing). Raises on failure.
    void open(const QString& logPath, int maxSizeLogs);
    void close();
    bool isOpen() const { return file_.isOpen(); }
    QString fileName() const;

    void setAdminView(bool on) { adminView_ = on; }
    bool adminView() const { return adminView_; }

    void WriteLog(int level, const QString& text);
    // A server thread's line, " > THR: " + text: no level test and no rotation test.
    void writeThreadLine(const QString& text);

    const QStringList& view() const { return view_; }
    void clearView();

    // The regional date and time of a log line.
    QString lineTime(const QDateTime& time) const;

signals:
    void lineWritten(const QString& line);
    void viewCleared();

private:
    void writeLine(const QString& line);
    void RotateLog();

    Clock clock_;
    QLocale locale_;
    QString dateTimeFormat_;
    QString logPath_;
    int maxSizeLogs_ = 100;
    QFile file_;
    QStringList view_;
    bool adminView_ = false;
};

// Deletes the oldest rotated log ("Log-Engine_*.*") of logPath: by DOS last-write time, then
// size, then name. A failed deletion is not reported.
void DeleteOldestLog(const QString& logPath);

// The sort key "%.8x %9u %s" of one rotated log file.
QString LogSortKey(quint32 dosDateTime, quint32 size, const QString& name);
// A local time as a DOS packed date-time (2-second steps).
quint32 DosDateTime(const QDateTime& time);
