/*
 * Checks how engine settings are read from and saved to Engine.ini, where the program's data and
 * configuration folders are placed, and which service account keys are reported missing. Each
 * EngineSettingsTest case writes the ini into a temporary folder, reads it through
 * ReadEngineSettings with a fixed data folder, and compares the fields or, after
 * SaveEngineSettings, the exact bytes of the file. The folder tests use separate temporary folders
 * for the program and for application data; the account test reads Service.ini files.
 */
#include "core/EngineSettings.h"
#include "core/EngineError.h"
#include "core/Folders.h"
#include "core/IniFile.h"
#include "core/ServiceAccount.h"

#include "TempFolder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <climits>

namespace {

// Expected folder texts in the system's own separator.
QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

class EngineSettingsTest : public ::testing::Test {
protected:
    // The file is written first and then read through the same IniFile the saves use.
    EngineSettings read(const QByteArray& content) const {
        tmp.write(QStringLiteral("Engine.ini"), content);
        return ReadEngineSettings(ini, dataDir);
    }
    // The file's exact bytes, so a save's line endings, order and blank lines can be compared.
    QByteArray content() const { return tmp.read(QStringLiteral("Engine.ini")); }

    TempFolder tmp;
    IniFile ini{tmp.file(QStringLiteral("Engine.ini"))};
    // Ends in a separator; each default folder is this path with a subfolder appended.
    const QString dataDir = native(QStringLiteral("/data/Ostrand/"));
};

TEST_F(EngineSettingsTest, EmptyFileGivesEveryDefault) {
    const EngineSettings s = read({});
    // -1 stands for a language that was never chosen.
    EXPECT_EQ(s.language, -1);
    EXPECT_EQ(s.logPath, dataDir + native(QStringLiteral("Logs/")));
    EXPECT_EQ(s.monitorIniPath, dataDir);
    EXPECT_EQ(s.captureSnapsPath, dataDir + native(QStringLiteral("Captures/Snaps/")));
    EXPECT_EQ(s.captureWebPath, dataDir + native(QStringLiteral("Captures/Web/")));
    EXPECT_EQ(s.httpServerMessagesPath, dataDir + native(QStringLiteral("Messages/")));
    EXPECT_TRUE(s.startMinimizedTray);
    EXPECT_EQ(s.maxSizeLogs, 100);
    EXPECT_EQ(s.makerWebSite, DefaultMakerWebSite);
    EXPECT_FALSE(s.adminLog);
    EXPECT_EQ(s.httpServerPort, 80);
    EXPECT_TRUE(s.httpServerActive);
    // Kept in milliseconds; the file holds seconds.
    EXPECT_EQ(s.sessionTimeOutMs, 240000);
    EXPECT_EQ(s.authMode, 0);
    EXPECT_EQ(s.ipServer, DefaultIPServer);
    EXPECT_EQ(s.ipCheckPeriod, 120000);
    EXPECT_EQ(s.ipCheckRetryPeriod, 15000);
    EXPECT_EQ(s.ipCheckExceptionPeriod, 15000);
    EXPECT_EQ(s.ipCheckUpdatePeriod, 300000);
    EXPECT_TRUE(s.ipCheckActive);
    // Reading never writes defaults into the file: an empty file stays empty.
    EXPECT_TRUE(content().isEmpty());
}

TEST_F(EngineSettingsTest, ReadsEveryKeyFromTheFile) {
    const EngineSettings s = read("[General]\n"
                                  "Language=1031\n"
                                  "LogPath=/var/log/corvane\n"
                                  "MonitorIniPath=/opt/monitor/\n"
                                  "CaptureSnapsPath=/srv/snaps\n"
                                  "CaptureWebPath=/srv/web/\n"
                                  "HTTPServerMessagesPath=/srv/messages\n"
                                  "StartMinimizedTray=0\n"
                                  "MaxSizeLogs=5\n"
                                  "MakerWebSite=https://maker.example\n"
                                  "[Admin]\n"
                                  "Log=1\n"
                                  "[HTTP]\n"
                                  "HTTPServerPort=8080\n"
                                  "HTTPServerActive=0\n"
                                  "SessionTimeOut=2147483\n"
                                  "AuthMode=7\n"
                                  "[IPCheck]\n"
                                  "IPServer=http://127.0.0.1:9000\n"
                                  "IPCheckPeriod=200000\n"
                                  "IPCheckRetryPeriod=20000\n"
                                  "IPCheckExceptionPeriod=30000\n"
                                  "IPCheckUpdatePeriod=400000\n"
                                  "IPCheckActive=0\n");
    // Folders without a trailing separator get the system's; one already ending in "/" is kept as
    // written.
    const QString sep = QDir::separator();
    EXPECT_EQ(s.language, 1031);
    EXPECT_EQ(s.logPath, QStringLiteral("/var/log/corvane") + sep);
    EXPECT_EQ(s.monitorIniPath, QStringLiteral("/opt/monitor/"));
    EXPECT_EQ(s.captureSnapsPath, QStringLiteral("/srv/snaps") + sep);
    EXPECT_EQ(s.captureWebPath, QStringLiteral("/srv/web/"));
    EXPECT_EQ(s.httpServerMessagesPath, QStringLiteral("/srv/messages") + sep);
    EXPECT_FALSE(s.startMinimizedTray);
    EXPECT_EQ(s.maxSizeLogs, 5);
    EXPECT_EQ(s.makerWebSite, QStringLiteral("https://maker.example"));
    EXPECT_TRUE(s.adminLog);
    EXPECT_EQ(s.httpServerPort, 8080);
    EXPECT_FALSE(s.httpServerActive);
    // 2147483 seconds times 1000 gives 2147483000 milliseconds, held as qint64.
    EXPECT_EQ(s.sessionTimeOutMs, qint64(2147483) * 1000);
    EXPECT_EQ(s.authMode, 7);
    EXPECT_EQ(s.ipServer, QStringLiteral("http://127.0.0.1:9000"));
    EXPECT_EQ(s.ipCheckPeriod, 200000);
    EXPECT_EQ(s.ipCheckRetryPeriod, 20000);
    EXPECT_EQ(s.ipCheckExceptionPeriod, 30000);
    EXPECT_EQ(s.ipCheckUpdatePeriod, 400000);
    EXPECT_FALSE(s.ipCheckActive);
}

// An empty value, or one of blanks only, gives the default as though the key were absent.
TEST_F(EngineSettingsTest, EmptyFolderAndServerValuesCountAsMissing) {
    const EngineSettings s = read("[General]\nLogPath=\nMonitorIniPath=  \n"
                                  "[IPCheck]\nIPServer=\n");
    EXPECT_EQ(s.logPath, dataDir + native(QStringLiteral("Logs/")));
    EXPECT_EQ(s.monitorIniPath, dataDir);
    EXPECT_EQ(s.ipServer, DefaultIPServer);
}

TEST_F(EngineSettingsTest, PeriodsAreRaisedToTheirMinimums) {
    struct Case {
        const char* key;
        const char* value;
        // Pointer to member, so one loop checks whichever period a case names.
        int EngineSettings::*field;
        int expected;
    };
    // Minimums: 120000 for IPCheckPeriod, 15000 for the retry and exception periods, 300000 for
    // the update period; a larger value is kept.
    const Case cases[] = {
        {"IPCheckPeriod", "1000", &EngineSettings::ipCheckPeriod, 120000},
        {"IPCheckPeriod", "120001", &EngineSettings::ipCheckPeriod, 120001},
        {"IPCheckRetryPeriod", "0x10", &EngineSettings::ipCheckRetryPeriod, 15000},
        {"IPCheckRetryPeriod", "-1", &EngineSettings::ipCheckRetryPeriod, 15000},
        {"IPCheckExceptionPeriod", "14999", &EngineSettings::ipCheckExceptionPeriod, 15000},
        {"IPCheckExceptionPeriod", "0x7FFFFFFF", &EngineSettings::ipCheckExceptionPeriod, INT_MAX},
        {"IPCheckUpdatePeriod", "0", &EngineSettings::ipCheckUpdatePeriod, 300000},
        {"IPCheckUpdatePeriod", "0xFFFFFFFF", &EngineSettings::ipCheckUpdatePeriod, 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const EngineSettings s = read(QByteArray("[IPCheck]\n") + c.key + "=" + c.value + "\n");
        EXPECT_EQ(s.*c.field, c.expected);
    }

    // clampPeriods applies the same minimums to settings changed in memory; 16000 is above its
    // minimum and stays, and the negative period is raised.
    EngineSettings edited;
    edited.ipCheckPeriod = 0;
    edited.ipCheckRetryPeriod = 1000;
    edited.ipCheckExceptionPeriod = 16000;
    edited.ipCheckUpdatePeriod = -300000;
    edited.clampPeriods();
    EXPECT_EQ(edited.ipCheckPeriod, 120000);
    EXPECT_EQ(edited.ipCheckRetryPeriod, 15000);
    EXPECT_EQ(edited.ipCheckExceptionPeriod, 16000);
    EXPECT_EQ(edited.ipCheckUpdatePeriod, 300000);
}

TEST_F(EngineSettingsTest, HexadecimalRetryPeriodIsClampedAndSavedWithTheOtherValues) {
    const EngineSettings s = read("[IPCheck]\nIPCheckRetryPeriod=0x10\n");
    EXPECT_EQ(s.ipCheckRetryPeriod, 15000);
    SaveEngineSettings(ini, s);
    // The existing key keeps its place, the other IPCheck keys follow it, and a new [HTTP] section
    // is appended after a blank line with HTTPServerActive and AuthMode; no [General] key is
    // written.
    EXPECT_EQ(content(), QByteArray("[IPCheck]\n"
                                    "IPCheckRetryPeriod=15000\n"
                                    "IPCheckPeriod=120000\n"
                                    "IPCheckExceptionPeriod=15000\n"
                                    "IPCheckUpdatePeriod=300000\n"
                                    "IPCheckActive=1\n"
                                    "\n"
                                    "[HTTP]\n"
                                    "HTTPServerActive=1\n"
                                    "AuthMode=0\n"));
}

TEST_F(EngineSettingsTest, SaveWritesOnlyItsKeysAndKeepsTheRest) {
    // CRLF line endings, a comment, HTTPServerPort and a key the engine does not know, all of
    // which a save must keep.
    const QByteArray before = "; installer defaults\r\n"
                              "[HTTP]\r\n"
                              "HTTPServerPort=8080\r\n"
                              "AuthMode=7\r\n"
                              "HTTPServerActive=0\r\n"
                              "\r\n"
                              "[IPCheck]\r\n"
                              "IPCheckPeriod=1000\r\n"
                              "Custom=x\r\n";
    EngineSettings s = read(before);
    EXPECT_EQ(s.authMode, 7);
    s.authMode = 1;
    SaveEngineSettings(ini, s);
    // IPCheckPeriod=1000 was raised to 120000 when read, so it is saved raised; the missing
    // IPCheck keys are appended after the section's last line.
    EXPECT_EQ(content(), QByteArray("; installer defaults\r\n"
                                    "[HTTP]\r\n"
                                    "HTTPServerPort=8080\r\n"
                                    "AuthMode=1\r\n"
                                    "HTTPServerActive=0\r\n"
                                    "\r\n"
                                    "[IPCheck]\r\n"
                                    "IPCheckPeriod=120000\r\n"
                                    "Custom=x\r\n"
                                    "IPCheckRetryPeriod=15000\r\n"
                                    "IPCheckExceptionPeriod=15000\r\n"
                                    "IPCheckUpdatePeriod=300000\r\n"
                                    "IPCheckActive=1\r\n"));
}

TEST_F(EngineSettingsTest, IPCheckActiveReadsAsAnyNumberAndIsSavedAsZeroOrOne) {
    struct Case {
        const char* value;
        bool active;
        int saved;
    };
    // Any value but "0" reads as active, "abc" included, and is saved back as 1.
    const Case cases[] = {{"abc", true, 1}, {"2", true, 1}, {"-1", true, 1}, {"0", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const EngineSettings s = read(QByteArray("[IPCheck]\nIPCheckActive=") + c.value + "\n");
        EXPECT_EQ(s.ipCheckActive, c.active);
        SaveEngineSettings(ini, s);
        EXPECT_EQ(ini.readString(QStringLiteral("IPCheck"), QStringLiteral("IPCheckActive"), {}),
                  QString::number(c.saved));
    }
}

TEST(WithTrailingSeparatorTest, AddsTheSystemSeparatorOnlyWhereMissing) {
    const QString sep = QDir::separator();
    // An empty folder stays empty instead of becoming a lone separator.
    const QList<QPair<QString, QString>> cases = {
        {QString(), QString()},
        {QStringLiteral("logs"), QStringLiteral("logs") + sep},
        {QStringLiteral("/var/log"), QStringLiteral("/var/log") + sep},
        {QStringLiteral("/var/log/"), QStringLiteral("/var/log/")},
#ifdef Q_OS_WIN
        {QStringLiteral("C:\\Logs\\"), QStringLiteral("C:\\Logs\\")},
#endif
    };
    for (const auto& [folder, expected] : cases) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(WithTrailingSeparator(folder), expected);
    }
}

TEST(ResolveFoldersTest, EngineIniInAppDirWinsAndDataDirIsLeftAlone) {
    TempFolder app;
    TempFolder appData;
    app.write(QStringLiteral("Engine.ini"), "[General]\n");
    // The trailing separator is removed so that the check below shows ResolveFolders adding it.
    const QString appDir = app.path().chopped(1);

    const Folders f = ResolveFolders(appDir, appData.path());
    EXPECT_EQ(f.appDir, appDir + QDir::separator());
    EXPECT_EQ(f.configDir, f.appDir);
    EXPECT_EQ(f.engineIni(), f.appDir + QStringLiteral("Engine.ini"));
    // "./Ostrand/" is appended to the application data folder without being normalised, and that
    // folder is not created.
    EXPECT_EQ(f.dataDir, appData.path() + native(QStringLiteral("./Ostrand/")));
    EXPECT_FALSE(QFileInfo::exists(f.dataDir));
    // The existing Engine.ini is left as it was.
    EXPECT_EQ(app.read(QStringLiteral("Engine.ini")), QByteArray("[General]\n"));
}

TEST(ResolveFoldersTest, WithoutEngineIniInAppDirDataDirAndAnEmptyEngineIniAreCreated) {
    TempFolder app;
    TempFolder appData;
    // Two levels that do not exist yet.
    const QString appDataFolder = appData.file(QStringLiteral("missing/parents"));

    const Folders f = ResolveFolders(app.path(), appDataFolder);
    // The application data folder has no trailing separator here, hence "/./Ostrand/".
    EXPECT_EQ(f.dataDir, appDataFolder + native(QStringLiteral("/./Ostrand/")));
    EXPECT_EQ(f.configDir, f.dataDir);
    // The data folder is created with its missing parents, together with an empty Engine.ini that
    // becomes the config file.
    EXPECT_TRUE(QFileInfo(f.dataDir).isDir());
    EXPECT_TRUE(QFileInfo(f.engineIni()).isFile());
    EXPECT_EQ(QFileInfo(f.engineIni()).size(), 0);
    EXPECT_FALSE(app.exists(QStringLiteral("Engine.ini")));

    // A value written before the second call survives it, so an existing Engine.ini is not emptied
    // again.
    IniFile(f.engineIni()).writeInteger(QStringLiteral("General"), QStringLiteral("Left"), 5);
    const Folders again = ResolveFolders(app.path(), appDataFolder);
    EXPECT_EQ(IniFile(again.engineIni())
                  .readInteger(QStringLiteral("General"), QStringLiteral("Left"), 0),
              5);
}

TEST(ResolveFoldersTest, WithoutAppDataFolderDataDirLiesInAppDir) {
    TempFolder app;
    // Without an application data folder the data folder goes inside the program's folder and
    // receives Engine.ini.
    const Folders f = ResolveFolders(app.path(), QString());
    EXPECT_EQ(f.dataDir, app.path() + native(QStringLiteral("Ostrand/")));
    EXPECT_EQ(f.configDir, f.dataDir);
    EXPECT_TRUE(app.exists(QStringLiteral("Ostrand/Engine.ini")));
}

TEST(ResolveFoldersTest, DataDirThatCannotBeCreatedRaisesUnableToWrite) {
    TempFolder app;
    TempFolder appData;
    // A file stands where the data folder's parent would be, so no folder can be created.
    appData.write(QStringLiteral("file"), "not a folder");
    const QString appDataFolder = appData.file(QStringLiteral("file"));
    try {
        ResolveFolders(app.path(), appDataFolder);
        // Reached only if ResolveFolders returned instead of throwing.
        FAIL() << "no error raised";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Unable to write to ") + appDataFolder))
            << e.message().toStdString();
    }
}

TEST(ServiceAccountTest, ReadsTheIdentityAndNamesWhatIsMissing) {
    TempFolder tmp;
    tmp.write(QStringLiteral("Service.ini"), "[Service]\n"
                                             "AccountId=A-17\n"
                                             "CustomerId=C-9\n"
                                             "CustomerKey=secret-key\n"
                                             "WebUser=admin\n"
                                             "WebPassword=pw\n"
                                             "[Admin]\n"
                                             "AccessCode=1234\n");
    const ServiceAccount full = ReadServiceAccount(tmp.file(QStringLiteral("Service.ini")));
    EXPECT_EQ(full.accountId, QStringLiteral("A-17"));
    EXPECT_EQ(full.customerId, QStringLiteral("C-9"));
    EXPECT_EQ(full.customerKey, QStringLiteral("secret-key"));
    EXPECT_EQ(full.webUser, QStringLiteral("admin"));
    EXPECT_EQ(full.webPassword, QStringLiteral("pw"));
    EXPECT_EQ(full.adminAccessCode, QStringLiteral("1234"));
    EXPECT_TRUE(full.missing.isEmpty());

    // CustomerKey is present but empty and counts as missing, like the absent CustomerId and the
    // absent [Admin] section.
    tmp.write(QStringLiteral("Service.ini"), "[Service]\n"
                                             "AccountId=A-17\n"
                                             "CustomerKey=\n"
                                             "WebUser=admin\n"
                                             "WebPassword=pw\n");
    const ServiceAccount partial = ReadServiceAccount(tmp.file(QStringLiteral("Service.ini")));
    EXPECT_EQ(partial.accountId, QStringLiteral("A-17"));
    // Each missing key is named as "[Section] Key", in a fixed order.
    EXPECT_EQ(partial.missing, (QStringList{QStringLiteral("[Service] CustomerId"),
                                            QStringLiteral("[Service] CustomerKey"),
                                            QStringLiteral("[Admin] AccessCode")}));

    // A file that does not exist names all six keys and leaves the fields empty.
    const ServiceAccount none = ReadServiceAccount(tmp.file(QStringLiteral("Missing.ini")));
    EXPECT_EQ(none.missing,
              (QStringList{
                  QStringLiteral("[Service] AccountId"), QStringLiteral("[Service] CustomerId"),
                  QStringLiteral("[Service] CustomerKey"), QStringLiteral("[Service] WebUser"),
                  QStringLiteral("[Service] WebPassword"), QStringLiteral("[Admin] AccessCode")}));
    EXPECT_TRUE(none.accountId.isEmpty());
}

} // namespace
