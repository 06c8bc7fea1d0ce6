/*
 * Turns a site page request into one snapshot step. RunSnapshotStep reads the session's Current,
 * Thumbs and Scripts variables, applies the command, asks FindSnapshot for the stamp to show and
 * writes Status and Current back. SnapPictureReply and SnapshotDocumentReply then serve the chosen
 * picture, resolving names through PathInsideFolder inside the folder that pictureFolder picks.
 */
#include "web/SnapshotPages.h"

#include "ui/LangConst.h"
#include "web/Replies.h"
#include "web/SafePath.h"
#include "web/WebSession.h"

#include <QFileInfo>

namespace {

// Latest pictures live in the web folder; stored ones in the snapshots folder, their
// thumbnails in its "Thumb" subfolder.
QString pictureFolder(const PictureFolders& folders, const QString& name, const SnapView& view) {
    if (name.contains(view.marker))
        return folders.web;
    return view.thumbs ? folders.snaps + QStringLiteral("Thumb/") : folders.snaps;
}

} // namespace

SnapshotStepResult RunSnapshotStep(const RequestParams& params, int site,
                                   SessionVariables& variables, const QString& snapsFolder,
                                   QDate today) {
    const QString command = params.value(QStringLiteral("command"));
    QString current = variables.value(QStringLiteral("Current"));
    bool thumbs = variables.isOn(QStringLiteral("Thumbs"));
    bool scriptsOn = variables.isOn(QStringLiteral("Scripts"));

    // Without a recognised command the step shows the latest picture, so an unknown or missing
    // command falls back to it.
    SnapStep step = SnapStep::StepLatest;
    QString status = QStringLiteral("wcb_HTML_Lasttaken");
    if (command == u"disablescripts" || command == u"enablescripts") {
        scriptsOn = command == u"enablescripts";
        variables.set(QStringLiteral("Scripts"),
                      scriptsOn ? QStringLiteral("1") : QStringLiteral("0"));
        step = SnapStep::StepKeep;
        status = scriptsOn ? QStringLiteral("wcb_HTML_Scriptsenabled")
                           : QStringLiteral("wcb_HTML_Scriptsdisabled");
    } else if (command == u"search") {
        // A failed parse keeps the snapshot being shown and only reports an error.
        const QString typed =
            ParseSearchDateTime(current, params.value(QStringLiteral("datetime")), today);
        if (typed != SearchError) {
            current = typed;
            step = SnapStep::StepSearch;
        } else {
            step = SnapStep::StepKeep;
            status = QStringLiteral("wcb_HTML_Errorsearching");
        }
    } else if (command == u"prevsnap") {
        step = SnapStep::StepPrevSnap;
    } else if (command == u"nextsnap") {
        step = SnapStep::StepNextSnap;
    } else if (command == u"prevday") {
        step = SnapStep::StepPrevDay;
    } else if (command == u"nextday") {
        step = SnapStep::StepNextDay;
    } else if (command == u"modethumbs" || command == u"modesnaps") {
        thumbs = command == u"modethumbs";
        variables.set(QStringLiteral("Thumbs"), thumbs ? QStringLiteral("1") : QStringLiteral("0"));
        // Switching mode while the latest is shown swaps the marker, so "now" becomes "thu" on
        // modethumbs; a stored stamp is kept as it is.
        if (current == LatestMarker(!thumbs))
            current = LatestMarker(thumbs);
        step = SnapStep::StepKeep;
        status =
            thumbs ? QStringLiteral("wcb_HTML_Thumbsmode") : QStringLiteral("wcb_HTML_Snapsmode");
    }

    SnapshotStepResult result;
    result.view = SnapView::of(thumbs);
    result.scriptsOn = scriptsOn;
    switch (step) {
    case SnapStep::StepLatest:
        result.shown = result.view.marker;
        break;
    case SnapStep::StepKeep:
        result.shown = current;
        break;
    default:
        // When FindSnapshot answers with the marker because nothing lies in that direction, the
        // status reports the latest picture instead of history.
        result.shown = FindSnapshot(snapsFolder, site, step, current, thumbs, today);
        if (result.shown == result.view.marker)
            status = QStringLiteral("wcb_HTML_Lasttaken");
        else
            status = step == SnapStep::StepSearch ? QStringLiteral("wcb_HTML_Searchsuccesful")
                                                  : QStringLiteral("wcb_HTML_History");
    }
    result.status = LangConst(status);
    // With index "2" in thumbs mode showing the latest, the name is "snapshot_2_thu.jpg"; the
    // index text is used as received, not the checked site.
    result.snapName = QStringLiteral("snapshot_") + params.value(QStringLiteral("index")) + u'_' +
                      result.shown + QStringLiteral(".jpg");
    variables.set(QStringLiteral("Status"), result.status);
    variables.set(QStringLiteral("Current"), result.shown);
    return result;
}

WebReply SnapPictureReply(const PictureFolders& folders, const SnapshotStepResult& step) {
    // The name carries the "index" text as received: it must not lead out of the folder.
    const QString path =
        PathInsideFolder(pictureFolder(folders, step.snapName, step.view), step.snapName);
    // A name rejected by PathInsideFolder is answered as not found under "/snap.jpg" rather than
    // under the rejected name.
    if (path.isEmpty())
        return NotFoundReply(QStringLiteral("/snap.jpg"));
    // A missing file gives an empty reply carrying only the content type, not an error.
    if (!QFileInfo(path).isFile()) {
        WebReply empty;
        empty.contentType = ContentTypeOf(path);
        return empty;
    }
    return FileReply(path);
}

WebReply SnapshotDocumentReply(const PictureFolders& folders, const QString& document,
                               const SnapView& view) {
    const QString path = PathInsideFolder(pictureFolder(folders, document, view), document);
    if (path.isEmpty())
        return NotFoundReply(document);
    if (QFileInfo(path).isFile())
        return FileReply(path);
    // A missing file is replaced by the blank picture of the current mode from the templates'
    // folder.
    return FileReply(folders.html + (view.thumbs ? QStringLiteral("blank_thu.jpg")
                                                 : QStringLiteral("blank_now.jpg")));
}
