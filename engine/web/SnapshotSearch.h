#pragma once

#include <QDate>
#include <QString>

// The step the user asked for on a site page.
enum class SnapStep {
    StepLatest,
    StepKeep,
    StepNextSnap,
    StepPrevSnap,
    StepNextDay,
    StepPrevDay,
    StepSearch
};

// What stands for the latest snapshot: "thu" in thumbs mode, "now" in snaps mode.
QString LatestMarker(bool thumbs);

// The stamp "yyyymmdd_hhnnss" of the stored snapshot of site that step leads to from current
// (a stamp or the latest marker), or the latest marker. Looks once at the names in snapsFolder
// that begin with "snapshot_" and the site number; today places a day step from the latest.
QString FindSnapshot(const QString& snapsFolder, int site, SnapStep step, const QString& current,
                     bool thumbs, QDate today);

// The typed "h:m" (on the date of current, or of today while the latest is shown) or
// "h:m d/m/yyyy" as "yyyymmdd_hhnnss" with 0 seconds, or "error".
QString ParseSearchDateTime(const QString& current, const QString& typed, QDate today);

inline const QString SearchError = QStringLiteral("error");
