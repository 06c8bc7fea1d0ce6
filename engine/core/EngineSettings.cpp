/*
 * Maps Engine.ini's General, Admin, HTTP and IPCheck sections to EngineSettings.
 * ReadEngineSettings reads every value with a default, placing default folders under the data
 * folder, and then raises the four IP-check periods to their minimums. SaveEngineSettings writes
 * back only seven values; paths, port and language are not written here.
 */
#include "EngineSettings.h"

#include "Folders.h"
#include "IniFile.h"

#include <QDir>

#include <algorithm>

namespace {

const QString General = QStringLiteral("General");
const QString Admin = QStringLiteral("Admin");
const QString Http = QStringLiteral("HTTP");
const QString IPCheck = QStringLiteral("IPCheck");

// An empty text counts as missing: the program needs a value for each of these.
QString readNonEmpty(const IniFile& ini, const QString& section, const QString& key,
                     const QString& def) {
    // Reading with an empty default makes a missing key and an empty "Key=" alike: both yield def.
    const QString value = ini.readString(section, key, QString());
    return value.isEmpty() ? def : value;
}

QString readFolder(const IniFile& ini, const QString& key, const QString& def) {
    // Both a configured folder and the default get the trailing separator, so callers can append
    // file names directly; every folder key lives in [General].
    return WithTrailingSeparator(readNonEmpty(ini, General, key, def));
}

} // namespace

void EngineSettings::clampPeriods() {
    // Only lower bounds are enforced: an IPCheckPeriod of 60000 becomes 120000, while 600000 stays
    // as it is.
    ipCheckPeriod = std::max(ipCheckPeriod, MinIPCheckPeriod);
    ipCheckRetryPeriod = std::max(ipCheckRetryPeriod, MinIPCheckRetryPeriod);
    ipCheckExceptionPeriod = std::max(ipCheckExceptionPeriod, MinIPCheckExceptionPeriod);
    ipCheckUpdatePeriod = std::max(ipCheckUpdatePeriod, MinIPCheckUpdatePeriod);
}

EngineSettings ReadEngineSettings(const IniFile& ini, const QString& dataDir) {
    // The separator is added first so under() can append a relative path: with dataDir "D:\data",
    // under("Logs/") gives "D:\data\Logs\" on Windows, where toNativeSeparators turns each "/"
    // into "\".
    const QString data = WithTrailingSeparator(dataDir);
    const auto under = [&](const char* relative) {
        return data + QDir::toNativeSeparators(QString::fromLatin1(relative));
    };
    EngineSettings s;

    s.language = ini.readInteger(General, QStringLiteral("Language"), -1);
    s.logPath = readFolder(ini, QStringLiteral("LogPath"), under("Logs/"));
    // Without a setting, the Monitor's ini folder is the data folder itself.
    s.monitorIniPath = readFolder(ini, QStringLiteral("MonitorIniPath"), data);
    s.captureSnapsPath =
        readFolder(ini, QStringLiteral("CaptureSnapsPath"), under("Captures/Snaps/"));
    s.captureWebPath = readFolder(ini, QStringLiteral("CaptureWebPath"), under("Captures/Web/"));
    s.httpServerMessagesPath =
        readFolder(ini, QStringLiteral("HTTPServerMessagesPath"), under("Messages/"));
    s.startMinimizedTray = ini.readBool(General, QStringLiteral("StartMinimizedTray"), true);
    s.maxSizeLogs = ini.readInteger(General, QStringLiteral("MaxSizeLogs"), 100);
    s.makerWebSite = ini.readString(General, QStringLiteral("MakerWebSite"), DefaultMakerWebSite);

    s.adminLog = ini.readBool(Admin, QStringLiteral("Log"), false);

    s.httpServerPort = ini.readInteger(Http, QStringLiteral("HTTPServerPort"), 80);
    s.httpServerActive = ini.readBool(Http, QStringLiteral("HTTPServerActive"), true);
    s.sessionTimeOutMs =
        qint64(ini.readInteger(Http, QStringLiteral("SessionTimeOut"), 240)) * 1000;
    s.authMode = ini.readInteger(Http, QStringLiteral("AuthMode"), 0);

    s.ipServer = readNonEmpty(ini, IPCheck, QStringLiteral("IPServer"), DefaultIPServer);
    s.ipCheckPeriod =
        ini.readInteger(IPCheck, QStringLiteral("IPCheckPeriod"), EngineSettings::MinIPCheckPeriod);
    s.ipCheckRetryPeriod = ini.readInteger(IPCheck, QStringLiteral("IPCheckRetryPeriod"),
                                           EngineSettings::MinIPCheckRetryPeriod);
    s.ipCheckExceptionPeriod = ini.readInteger(IPCheck, QStringLiteral("IPCheckExceptionPeriod"),
                                               EngineSettings::MinIPCheckExceptionPeriod);
    s.ipCheckUpdatePeriod = ini.readInteger(IPCheck, QStringLiteral("IPCheckUpdatePeriod"),
                                            EngineSettings::MinIPCheckUpdatePeriod);
    s.ipCheckActive = ini.readBool(IPCheck, QStringLiteral("IPCheckActive"), true);
    // Clamping after all four reads covers any stored value below its minimum as well as the
    // defaults.
    s.clampPeriods();
    return s;
}

void SaveEngineSettings(IniFile& ini, const EngineSettings& settings) {
    // IPServer, the port and the folder keys are never written back, so their values in the file
    // survive a save unchanged.
    ini.writeBool(Http, QStringLiteral("HTTPServerActive"), settings.httpServerActive);
    ini.writeInteger(Http, QStringLiteral("AuthMode"), settings.authMode);
    ini.writeInteger(IPCheck, QStringLiteral("IPCheckPeriod"), settings.ipCheckPeriod);
    ini.writeInteger(IPCheck, QStringLiteral("IPCheckRetryPeriod"), settings.ipCheckRetryPeriod);
    ini.writeInteger(IPCheck, QStringLiteral("IPCheckExceptionPeriod"),
                     settings.ipCheckExceptionPeriod);
    ini.writeInteger(IPCheck, QStringLiteral("IPCheckUpdatePeriod"), settings.ipCheckUpdatePeriod);
    ini.writeBool(IPCheck, QStringLiteral("IPCheckActive"), settings.ipCheckActive);
}
