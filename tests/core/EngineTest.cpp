/*
 * Exercises Engine's start-up, settings application, IP-check timer and message polling inside a
 * temporary folder split into an app folder and an xdg folder. SetUp seeds an empty corvane file
 * and a Service.ini with account, customer, web login and admin access code before any engine
 * exists, and makeEngine gives each engine a fixed clock. Every test calls startUpPrepare first;
 * later steps are watched through the engine's signals, log view, timers and its ini file. The
 * texts helper drops each log line's time prefix so assertions do not depend on how the time is
 * formatted.
 */
#include "TempFolder.h"
#include "core/Engine.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Forty-seven equals signs, the rule line the log is expected to hold above and below the start
// and closing messages.
const QString Separator(47, QLatin1Char('='));

class EngineTest : public ::testing::Test {
protected:
    // Runs before each makeEngine call; the Service.ini values reappear later as the query prefix
    // (acc, cus, key) and as the single local account web with password pw.
    void SetUp() override {
        folder.write(QStringLiteral("app/corvane"), "");
        folder.write(QStringLiteral("xdg/Ostrand/Service.ini"),
                     "[Service]\nAccountId=acc\nCustomerId=cus\nCustomerKey=key\n"
                     "WebUser=web\nWebPassword=pw\n[Admin]\nAccessCode=0123456789\n");
    }

    // The fixed clock gives every log line the same time, so only the text after it varies between
    // lines.
    std::unique_ptr<Engine> makeEngine() {
        return std::make_unique<Engine>(folder.file(QStringLiteral("app")),
                                        folder.file(QStringLiteral("xdg")),
                                        [] { return QDateTime({2024, 12, 13}, {21, 45, 10}); });
    }

    // Keeps what follows the first " > " of each view line; a line without it would give indexOf
    // -1 and mid(2), dropping just two characters.
    static QStringList texts(const EventLog& log) {
        QStringList result;
        for (const QString& line : log.view())
            result << line.mid(line.indexOf(QStringLiteral(" > ")) + 3);
        return result;
    }

    TempFolder folder;
};

TEST_F(EngineTest, StartUpPreparesEverythingBeforeApplyingAndShutdownEndsInOrder) {
    // A message file present before start-up; prepare is expected to delete it.
    folder.write(QStringLiteral("xdg/Ostrand/Messages/Message-old.txt"), "Message=Exit\n");
    auto engine = makeEngine();
    // A grid cell filled before prepare, which is expected to empty it again.
    engine->sessionGrid().setCell(0, 5, QStringLiteral("left over"));

    engine->startUpPrepare();
    EXPECT_EQ(texts(engine->log()),
              QStringList({QStringLiteral("LOG: ") + Separator,
                           QStringLiteral("LOG: Application started"),
                           QStringLiteral("LOG: ") + Separator, QStringLiteral("LOG: ")}));
    EXPECT_EQ(engine->serviceQueryPrefix(),
              QStringLiteral("/qelt-update.php?license=acc&customer=cus&key=key"));
    EXPECT_EQ(engine->accessKeys().current().size(), 10);
    // Prepare must create a fresh ten-character current key rather than keep the previous one.
    EXPECT_NE(engine->accessKeys().current(), engine->accessKeys().previous());
    EXPECT_TRUE(engine->sessionGrid().cell(0, 5).isEmpty());
    EXPECT_FALSE(folder.exists(QStringLiteral("xdg/Ostrand/Messages/Message-old.txt")));

    // Each handler appends a label, so the list records which signals fired and in what order.
    QStringList order;
    QObject::connect(engine.get(), &Engine::webServerActiveRequested, [&](bool on) {
        order << QStringLiteral("web %1").arg(on);
    });
    QObject::connect(engine.get(), &Engine::authModeShown,
                     [&](int mode) { order << QStringLiteral("auth %1").arg(mode); });
    QObject::connect(engine.get(), &Engine::ipCheckApplied,
                     [&](bool changed) { order << QStringLiteral("ipcheck %1").arg(changed); });
    // Connected before startUpApply so that a cut-off during start-up would show up in the order
    // list, which expects none.
    QObject::connect(engine.get(), &Engine::requestsCutOff, [&] { order << "cut off"; });

    engine->startUpApply();
    EXPECT_EQ(order, QStringList({"web 1", "auth 0", "ipcheck 1"}));
    EXPECT_TRUE(engine->timerCheckoutIP().isActive());
    // With the settings left as loaded, IP checking runs after apply at 120000 ms.
    EXPECT_EQ(engine->timerCheckoutIP().interval(), 120000);
    EXPECT_EQ(engine->localAccounts().accounts().size(), 1);
    EXPECT_TRUE(engine->localAccounts().VerifyLocalAccount(QStringLiteral("web"),
                                                           QStringLiteral("pw")));
    EXPECT_EQ(engine->siteNames().name(0), QStringLiteral("Unknown"));
    EXPECT_FALSE(engine->localIP().isEmpty());

    order.clear();
    // The window position and language code passed here are expected in the General section of the
    // engine ini; requests are cut off before the web server is turned off.
    engine->shutdown(QPoint(12, 34), 1033);
    EXPECT_EQ(order, QStringList({"cut off", "web 0"}));
    EXPECT_TRUE(engine->appClosing());
    EXPECT_FALSE(engine->timerCheckoutIP().isActive());
    EXPECT_FALSE(engine->timerMessages().isActive());
    EXPECT_FALSE(engine->log().isOpen());
    EXPECT_EQ(texts(engine->log()).mid(texts(engine->log()).size() - 4),
              QStringList({QStringLiteral("LOG: ") + Separator,
                           QStringLiteral("LOG: Closing application"),
                           QStringLiteral("LOG: ") + Separator, QStringLiteral("LOG: ")}));
    IniFile& ini = engine->engineIni();
    EXPECT_EQ(ini.readInteger(QStringLiteral("General"), QStringLiteral("Left"), 0), 12);
    EXPECT_EQ(ini.readInteger(QStringLiteral("General"), QStringLiteral("Top"), 0), 34);
    EXPECT_EQ(ini.readInteger(QStringLiteral("General"), QStringLiteral("Language"), 0), 1033);
}

// Settings are changed in memory only; the flags are OR-ed into one value, so the order they are
// written in carries no sequence.
TEST_F(EngineTest, ApplySettingsRunsItsPartsInTheirOwnOrderWhateverTheCallerNames) {
    auto engine = makeEngine();
    engine->startUpPrepare();
    engine->settings().httpServerActive = false;
    engine->settings().authMode = 1;

    // The web server part comes before the save: the file still holds nothing when it runs.
    QString savedWhenWebApplied = QStringLiteral("unset");
    QObject::connect(engine.get(), &Engine::webServerActiveRequested, [&] {
        savedWhenWebApplied = engine->engineIni().readString(
            QStringLiteral("HTTP"), QStringLiteral("HTTPServerActive"), QString());
    });
    engine->ApplySettings(ApplyPart::ApplySave | ApplyPart::ApplyWebServer);
    EXPECT_EQ(savedWhenWebApplied, QString());
    EXPECT_EQ(engine->engineIni().readString(QStringLiteral("HTTP"),
                                             QStringLiteral("HTTPServerActive"), QString()),
              QStringLiteral("0"));
    EXPECT_EQ(engine->engineIni().readInteger(QStringLiteral("HTTP"), QStringLiteral("AuthMode"),
                                              -1),
              1);
    // Only the requested parts run: saving these two leaves no Accounts section in the file.
    EXPECT_FALSE(engine->engineIni().sectionExists(QStringLiteral("Accounts")));
}

// Three applies: the first starts the stopped timer (changed), the second only alters the period
// of a running timer (unchanged), the third stops it (changed); the new interval is kept even
// while stopped.
TEST_F(EngineTest, TheIPCheckPartReportsOnlyARealChangeOfTheTimersState) {
    auto engine = makeEngine();
    engine->startUpPrepare();
    QSignalSpy applied(engine.get(), &Engine::ipCheckApplied);

    engine->ApplySettings(ApplyPart::ApplyIPCheck);
    engine->settings().ipCheckPeriod = 200000;
    engine->ApplySettings(ApplyPart::ApplyIPCheck);
    engine->settings().ipCheckActive = false;
    engine->ApplySettings(ApplyPart::ApplyIPCheck);

    ASSERT_EQ(applied.size(), 3);
    EXPECT_TRUE(applied[0][0].toBool());
    EXPECT_FALSE(applied[1][0].toBool());
    EXPECT_TRUE(applied[2][0].toBool());
    EXPECT_EQ(engine->timerCheckoutIP().interval(), 200000);
    EXPECT_FALSE(engine->timerCheckoutIP().isActive());
}

TEST_F(EngineTest, MessageTicksRenameSitesRequestTheExitAndReportUnreadableFiles) {
    // Monitor.ini names Site2 before start-up so the Change message has a value to load.
    folder.write(QStringLiteral("xdg/Ostrand/Monitor.ini"), "[Site2]\nName=Entrance\n");
    auto engine = makeEngine();
    engine->startUpPrepare();
    QSignalSpy exit(engine.get(), &Engine::exitRequested);
    QSignalSpy error(engine.get(), &Engine::errorRaised);

    folder.write(QStringLiteral("xdg/Ostrand/Messages/Message-a.txt"),
                 "Message=Change[Site2, Name]\n");
    // Called directly instead of waiting for timerMessages, so each tick handles the files written
    // just before it.
    engine->TimerMessagesTimer();
    EXPECT_EQ(engine->siteNames().name(2), QStringLiteral("Entrance"));
    EXPECT_EQ(exit.size(), 0);

    // The lower-case key shows message keys are matched without regard to case.
    folder.write(QStringLiteral("xdg/Ostrand/Messages/Message-b.txt"), "message=Exit\n");
    engine->TimerMessagesTimer();
    EXPECT_EQ(exit.size(), 1);

#ifdef Q_OS_LINUX
    // A message file that opens but cannot be read, even by root: the operator is told and
    // nothing ends.
    QFile::link(QStringLiteral("/proc/self/mem"),
                folder.file(QStringLiteral("xdg/Ostrand/Messages/Message-c.txt")));
    engine->TimerMessagesTimer();
    EXPECT_EQ(error.size(), 1);
    EXPECT_EQ(exit.size(), 1);
#endif
}

} // namespace
