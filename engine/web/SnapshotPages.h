#pragma once

#include "web/PageTemplates.h"
#include "web/SnapshotSearch.h"
#include "web/WebRequest.h"

#include <QDate>

class SessionVariables;

// The folders pictures come from: the templates' folder (blank pictures), the stored snapshots
// and the latest pictures of the capture program.
struct PictureFolders {
    QString html;
    QString snaps;
    QString web;
};

// What one snapshot step chose.
struct SnapshotStepResult {
    SnapView view;
    bool scriptsOn = true;
    QString shown; // a stamp or the latest marker
    QString status;
    QString snapName;
};

// The snapshot step of "/site.html" and "/snap.jpg" for a site number already checked: acts on
// "command" (and "datetime"), chooses the snapshot, and stores "Status" and "Current". Call it
// with the session's variables locked.
SnapshotStepResult RunSnapshotStep(const RequestParams& params, int site,
                                   SessionVariables& variables, const QString& snapsFolder,
                                   QDate today);

// The picture of the step's SnapName, or an empty body when the capture program has none.
WebReply SnapPictureReply(const PictureFolders& folders, const SnapshotStepResult& step);
// The picture a document containing "snapshot" names, or the blank picture when it is missing.
WebReply SnapshotDocumentReply(const PictureFolders& folders, const QString& document,
                               const SnapView& view);
