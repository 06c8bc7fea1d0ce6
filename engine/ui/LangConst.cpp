/*
 * Keeps the program's named texts in one table guarded by a read-write lock. The table starts as
 * the built-in English set. setTranslation builds a complete new copy from English, overlays the
 * translated values whose names English knows, and swaps it in under the write lock. A reader in
 * text() therefore sees either the whole old table or the whole new one, never a mix.
 * LangConstants hands out the single shared instance, made on first use, and LangConst reads
 * through it.
 */
#include "ui/LangConst.h"

#include "core/EngineError.h"

#include <QReadLocker>
#include <QWriteLocker>

// Starting from a copy of the English set means every known name is present from construction, so
// text() works before any language has been chosen.
LanguageConstants::LanguageConstants() : texts_(english()) {}

QString LanguageConstants::text(const QString& name) const {
    // A shared lock: any number of request threads may read at once; only the swap in
    // setTranslation shuts them out, and only briefly.
    QReadLocker lock(&lock_);
    const auto it = texts_.constFind(name);
    // Every translation keeps all English names, so a name that fails here fails in every language
    // alike; it is a wrong name in the calling code, not a missing translation.
    if (it == texts_.cend())
        throw EngineError(QStringLiteral("Constant \"%1\" not found").arg(name));
    return *it;
}

void LanguageConstants::setTranslation(const QHash<QString, QString>& translated) {
    // The copy starts from English, not from the current table, so names the previous language
    // translated but this one leaves out fall back to English. For example, after a file that
    // translated wcb_ERROR, switching to one that does not makes wcb_ERROR read "ERROR" again.
    QHash<QString, QString> texts = english();
    // A language file cannot add names: a name missing from the table stays an error.
    for (auto it = translated.cbegin(); it != translated.cend(); ++it) {
        // The lookup is in the English copy, so a translated name English does not know is dropped
        // here and text() keeps raising for it.
        const auto known = texts.find(it.key());
        if (known != texts.end())
            *known = it.value();
    }
    // The new table is built before the lock is taken, so readers wait only for the constant-time
    // swap. The lock is declared after texts, so it is released before the old table, now held in
    // texts, is destroyed.
    QWriteLocker lock(&lock_);
    texts_.swap(texts);
}

const QHash<QString, QString>& LanguageConstants::english() {
    // A function-local static, so it is built once on the first call, with thread-safe
    // initialisation, and the returned reference stays valid for the whole run. The constructor,
    // setTranslation and the language manager's case-insensitive name map all read from it.
    static const QHash<QString, QString> texts{
        {QStringLiteral("wcb_CHECKING"), QStringLiteral("CHECKING")},
        {QStringLiteral("wcb_UPDATED"), QStringLiteral("UPDATED")},
        {QStringLiteral("wcb_EXCEPTION"), QStringLiteral("EXCEPTION")},
        {QStringLiteral("wcb_ERROR"), QStringLiteral("ERROR")},
        {QStringLiteral("wcb_UNKNOWN"), QStringLiteral("UNKNOWN")},
        {QStringLiteral("wcb_IPstatusChecking"), QStringLiteral("IP status: Checking")},
        {QStringLiteral("wcb_IPstatusUpdated"), QStringLiteral("IP status: Updated")},
        {QStringLiteral("wcb_IPstatusException"), QStringLiteral("IP status: Exception")},
        {QStringLiteral("wcb_IPstatusError"), QStringLiteral("IP status: Error")},
        {QStringLiteral("wcb_IPstatusUnknown"), QStringLiteral("IP status: Unknown")},
        {QStringLiteral("wcb_PublicIP"), QStringLiteral("Public IP")},
        {QStringLiteral("wcb_LocalIP"), QStringLiteral("Local IP")},
        {QStringLiteral("wcb_StartWebServer"), QStringLiteral("Start web server")},
        {QStringLiteral("wcb_StopWebServer"), QStringLiteral("Stop web server")},
        {QStringLiteral("wcb_WebServerStarted"), QStringLiteral("Web server: Started")},
        {QStringLiteral("wcb_WebServerStopped"), QStringLiteral("Web server: Stopped")},
        {QStringLiteral("wcb_SessionDate"), QStringLiteral("Date")},
        {QStringLiteral("wcb_SessionPort"), QStringLiteral("Port")},
        {QStringLiteral("wcb_SessionUser"), QStringLiteral("User")},
        {QStringLiteral("wcb_SessionLast"), QStringLiteral("Last")},
        {QStringLiteral("wcb_ErrorAdd"), QStringLiteral("Error when adding user")},
        {QStringLiteral("wcb_ErrorEdit"), QStringLiteral("Error when editing user")},
        {QStringLiteral("wcb_ErrorDelete"), QStringLiteral("Error when deleting user")},
        {QStringLiteral("wcb_ErrorLimit"),
         QStringLiteral("The maximum number of user has been reached")},
        {QStringLiteral("wcb_UserInUse"),
         QStringLiteral("User name already in use. Please choose another name.")},
        {QStringLiteral("wcb_HTML_Disablescripts"), QStringLiteral("Scripts Off")},
        {QStringLiteral("wcb_HTML_Enablescripts"), QStringLiteral("Scripts On")},
        {QStringLiteral("wcb_HTML_Errorsearching"), QStringLiteral("Error when searching")},
        {QStringLiteral("wcb_HTML_History"), QStringLiteral("History")},
        {QStringLiteral("wcb_HTML_Index"), QStringLiteral("Index")},
        {QStringLiteral("wcb_HTML_Label"), QStringLiteral("Remote surveillance")},
        {QStringLiteral("wcb_HTML_Lasttaken"), QStringLiteral("Last snapshot")},
        {QStringLiteral("wcb_HTML_Logout"), QStringLiteral("End session")},
        {QStringLiteral("wcb_HTML_NextDay"), QStringLiteral("Next day")},
        {QStringLiteral("wcb_HTML_NextSnap"), QStringLiteral("Next")},
        {QStringLiteral("wcb_HTML_Now"), QStringLiteral("Current")},
        {QStringLiteral("wcb_HTML_PleaseClose"),
         QStringLiteral("Please close the web browser to avoid undesired access")},
        {QStringLiteral("wcb_HTML_PrevDay"), QStringLiteral("Previus day")},
        {QStringLiteral("wcb_HTML_PrevSnap"), QStringLiteral("Previous")},
        {QStringLiteral("wcb_HTML_Refresh"), QStringLiteral("Refresh")},
        {QStringLiteral("wcb_HTML_Reset"), QStringLiteral("Reset")},
        {QStringLiteral("wcb_HTML_Scriptsdisabled"), QStringLiteral("Scripts Off")},
        {QStringLiteral("wcb_HTML_Scriptsenabled"), QStringLiteral("Scripts On")},
        {QStringLiteral("wcb_HTML_Search"), QStringLiteral("Search")},
        {QStringLiteral("wcb_HTML_Searchsuccesful"), QStringLiteral("Search succesful")},
        {QStringLiteral("wcb_HTML_SeeSnaps"), QStringLiteral("See snapshots")},
        {QStringLiteral("wcb_HTML_SeeVideo"), QStringLiteral("See video")},
        {QStringLiteral("wcb_HTML_SessionClosed"), QStringLiteral("Session ended")},
        {QStringLiteral("wcb_HTML_SessionEnter1"), QStringLiteral("To login again go to")},
        {QStringLiteral("wcb_HTML_SessionEnter2"),
         QStringLiteral("and enter your user name and password")},
        {QStringLiteral("wcb_HTML_SetSnapsmode"), QStringLiteral("Snaps mode")},
        {QStringLiteral("wcb_HTML_SetThumbsmode"), QStringLiteral("Thumbs mode")},
        {QStringLiteral("wcb_HTML_Snapshot"), QStringLiteral("Status")},
        {QStringLiteral("wcb_HTML_Snapsmode"), QStringLiteral("Snaps mode")},
        {QStringLiteral("wcb_HTML_Thumbsmode"), QStringLiteral("Thumb mode")},
        {QStringLiteral("wcb_HTML_Title"), QStringLiteral("Direct video surveillance")},
        {QStringLiteral("wcb_HTML_User"), QStringLiteral("User")},
        {QStringLiteral("wcb_HTML_VideoStatus"), QStringLiteral("Realtime video")},
        {QStringLiteral("wcb_LicenseURL"), QStringLiteral("lang=en")},
    };
    return texts;
}

LanguageConstants& LangConstants() {
    // A single instance for the process, made on the first call, so code that reads a constant
    // before any language is chosen gets English.
    static LanguageConstants constants;
    return constants;
}

QString LangConst(const QString& name) {
    // Raises EngineError for an unknown name, like text().
    return LangConstants().text(name);
}
