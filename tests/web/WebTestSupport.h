#pragma once

#include "TempFolder.h"
#include "core/SessionGrid.h"
#include "core/SessionSync.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QMutex>
#include <QStringList>
#include <functional>

// What server threads hand to the main thread: the thread log lines and the sessions grid.
class SyncRecorder {
public:
    SyncRecorder() {
        QObject::connect(&receiver_, &SessionSyncReceiver::synced,
                         [this](const wct_SessionSync& sync) {
                             if (sync.Kind == SessionSyncKind::ThreadLog)
                                 lines.append(sync.Text);
                             else
                                 grid.apply(sync);
                             kinds.append(sync.Kind);
                         });
    }

    QStringList lines;
    SessionGrid grid;
    QList<SessionSyncKind> kinds;

    qsizetype countStartingWith(const QString& prefix) const {
        qsizetype n = 0;
        for (const QString& line : lines)
            n += line.startsWith(prefix);
        return n;
    }
    // The rows whose first cell is filled.
    QList<int> takenRows() const {
        QList<int> rows;
        for (int row = 1; row < SessionGrid::RowCount; ++row)
            if (!grid.cell(0, row).isEmpty())
                rows.append(row);
        return rows;
    }

private:
    SessionSyncReceiver receiver_;
};

// A clock the test moves by hand; safe to read from server threads.
class ManualClock {
public:
    explicit ManualClock(QDateTime start) : now_(std::move(start)) {}

    QDateTime now() const {
        QMutexLocker lock(&mutex_);
        return now_;
    }
    void advanceMs(qint64 ms) {
        QMutexLocker lock(&mutex_);
        now_ = now_.addMSecs(ms);
    }
    std::function<QDateTime()> clock() {
        return [this] { return now(); };
    }

private:
    mutable QMutex mutex_;
    QDateTime now_;
};

// Runs the main thread's event loop until done holds; the deadline only keeps a broken build
// from hanging the run.
inline bool ProcessEventsUntil(const std::function<bool()>& done, int deadlineMs = 60000) {
    const QDeadlineTimer deadline(deadlineMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Templates that show each placeholder's value between "[name=" and "]".
inline void WriteProbeTemplates(const TempFolder& folder, const QString& htmlDir) {
    const auto probe = [](std::initializer_list<const char*> names) {
        QByteArray text;
        for (const char* name : names)
            text += QByteArray("[") + (name + 2) + "=" + name + "]\n";
        return text;
    };
    folder.write(htmlDir + "logout.html",
                 probe({"%%Version", "%%Lang_SessionClosed", "%%Lang_PleaseClose",
                        "%%Lang_SessionEnter1", "%%Lang_SessionEnter2"}));
    folder.write(htmlDir + "index.html",
                 probe({"%%Lang_User", "%%UserName", "%%Version", "%%CommandScripts",
                        "%%Lang_ControlScripts", "%%SiteName1", "%%SiteName4"}));
    folder.write(htmlDir + "video.html",
                 probe({"%%SiteId", "%%SiteName", "%%SiteName2", "%%Status", "%%VideoURL"}));
    folder.write(htmlDir + "site.html",
                 probe({"%%ScriptMode", "%%SiteId", "%%Snap", "%%WidthSnap", "%%HeightSnap",
                        "%%WidthMap", "%%Current", "%%SiteName", "%%Status", "%%CommandScripts",
                        "%%Lang_ControlScripts", "%%CommandMode", "%%Lang_ControlMode"}));
    folder.write(htmlDir + "blank_now.jpg", "blank now");
    folder.write(htmlDir + "blank_thu.jpg", "blank thu");
}

// The value a probe template shows for a placeholder ("UserName" for "%%UserName").
inline QString ProbeValue(const QByteArray& page, const char* name) {
    const QByteArray open = QByteArray("[") + name + "=";
    const qsizetype start = page.indexOf(open);
    if (start < 0)
        return QStringLiteral("<missing>");
    const qsizetype from = start + open.size();
    return QString::fromUtf8(page.mid(from, page.indexOf("]\r\n", from) - from));
}
