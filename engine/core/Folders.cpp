/*
 * Works out where the program finds its configuration and keeps its data, making sure an
 * Engine.ini exists before anything reads it.
 */
#include "Folders.h"

#include "EngineError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString WithTrailingSeparator(const QString& folder) {
    // An empty text stays empty rather than becoming the root. "/" counts as a separator on every
    // platform and "\" only on Windows, so "C:\App" gets one appended while "C:\App\" does not.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
#ifdef Q_OS_WIN
    if (folder.endsWith(QLatin1Char('\\')))
        return folder;
#endif
    return folder + QDir::separator();
}

Folders ResolveFolders(const QString& appDir, const QString& appDataFolder) {
    const QString sep = QDir::separator();
    Folders folders;
    folders.appDir = WithTrailingSeparator(appDir);
    // Without an application-data folder the data folder lies in AppDir, the current directory
    // at start-up; naming AppDir keeps it right if the current directory changes later.
    folders.dataDir = appDataFolder.isEmpty()
                          ? folders.appDir + QStringLiteral("Ostrand") + sep
                          : WithTrailingSeparator(appDataFolder) + QStringLiteral(".") + sep +
                                QStringLiteral("Ostrand") + sep;

    // Only a regular file counts; when AppDir holds one, the data folder is neither created nor
    // checked.
    if (QFileInfo(folders.appDir + QStringLiteral("Engine.ini")).isFile()) {
        folders.configDir = folders.appDir;
        return folders;
    }
    folders.configDir = folders.dataDir;
    if (!QDir().mkpath(folders.dataDir))
        throw EngineError(QStringLiteral("Unable to write to ") + folders.dataDir);
    const QString engineIni = folders.engineIni();
    if (!QFileInfo::exists(engineIni)) {
        QFile file(engineIni);
        // NewOnly fails when the file has appeared since the check, and that failure also raises.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw EngineError(QStringLiteral("Unable to write to ") + engineIni);
    }
    return folders;
}
