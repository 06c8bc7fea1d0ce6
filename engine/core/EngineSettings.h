#pragma once

#include <QString>

class IniFile;

// The settings of Engine.ini that the program keeps in memory after start-up.
struct EngineSettings {
    static constexpr int MinIPCheckPeriod = 120000;
    static constexpr int MinIPCheckRetryPeriod = 15000;
    static constexpr int MinIPCheckExceptionPeriod = 15000;
    static constexpr int MinIPCheckUpdatePeriod = 300000;

    // [General]
    int language = -1;
    QString logPath;
    QString monitorIniPath;
    QString captureSnapsPath;
    QString captureWebPath;
    QString httpServerMessagesPath;
    bool startMinimizedTray = true;
    int maxSizeLogs = 100;
    QString makerWebSite;
    // [Admin]
    bool adminLog = false;
    // [HTTP]
    int httpServerPort = 80;
    bool httpServerActive = true;
    qint64 sessionTimeOutMs = 240 * 1000;
    int authMode = 0; // any non-zero value means double authentication
    // [IPCheck]
    QString ipServer;
    int ipCheckPeriod = MinIPCheckPeriod;
    int ipCheckRetryPeriod = MinIPCheckRetryPeriod;
    int ipCheckExceptionPeriod = MinIPCheckExceptionPeriod;
    int ipCheckUpdatePeriod = MinIPCheckUpdatePeriod;
    bool ipCheckActive = true;

    // Raises the four periods to their minimums.
    void clampPeriods();
};

inline const QString DefaultIPServer = QStringLiteral("https://update.ostrand.example");
inline const QString DefaultMakerWebSite = QStringLiteral("https://www.ostrand.example");

// Reads every key with its default; folder texts get their trailing separator, periods their
// minimums. The window position (Left, Top) is read by the window, whose size gives its default.
EngineSettings ReadEngineSettings(const IniFile& ini, const QString& dataDir);

// The ApplySave part: [HTTP] HTTPServerActive, AuthMode, then the five [IPCheck] values.
void SaveEngineSettings(IniFile& ini, const EngineSettings& settings);
