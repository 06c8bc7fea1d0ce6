#pragma once

#include <QString>

// Folder texts always end in the native separator, so a file name can be appended directly.
QString WithTrailingSeparator(const QString& folder);

struct Folders {
    QString appDir;    // folder of the running executable
    QString dataDir;   // per-user data folder: <application data>/./Ostrand/
    QString configDir; // AppDir when it holds Engine.ini, else DataDir

    QString engineIni() const { return configDir + QStringLiteral("Engine.ini"); }
    QString serviceIni() const { return configDir + QStringLiteral("Service.ini"); }
};

// Decides the three folders. Creates DataDir when it is missing (a first run on a new machine
// must work) and an empty DataDir/Engine.ini when AppDir has none.
Folders ResolveFolders(const QString& appDir, const QString& appDataFolder);
