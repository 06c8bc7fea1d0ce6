/*
 * Drives the real windows through WindowTest. Each test starts the program, picks a language
 * through the settings window's combo box as a user would, and checks the texts the windows show,
 * including those set by code rather than by a LanguageController. everyText gathers every
 * translated text into one list, so a round trip through other languages can be compared with the
 * English start. Later tests cover a file's caption, the start-up choice from the stored setting
 * and LANG, and saving the choice at exit.
 */
#include "WindowFixture.h"
#include "ui/LanguageController.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>

namespace {

class LanguageSwitchTest : public WindowTest {
protected:
    // An ASSERT in this helper only leaves the helper, so the calling test goes on after a failure
    // here.
    void pick(int id) const {
        settingsPart<QComboBox>("ComboBoxLanguage")
            ->setCurrentIndex(languages->indexOfLanguage(id));
        ASSERT_EQ(languages->currentLanguage(), id);
    }

    QStringList headings() const {
        auto* grid = main->findChild<QTableWidget*>(QStringLiteral("StringGridSessions"));
        QStringList texts;
        for (int column = 0; column < grid->columnCount(); ++column)
            texts << grid->horizontalHeaderItem(column)->text();
        return texts;
    }

    // Every text a controller translates, and every text the windows set by code.
    QStringList everyText() const {
        QStringList texts;
        for (QWidget* window :
             {static_cast<QWidget*>(main.get()), static_cast<QWidget*>(info.get()),
              static_cast<QWidget*>(settings.get())}) {
            auto* controller = window->findChild<LanguageController*>();
            EXPECT_TRUE(controller) << window->objectName().toStdString();
            // Each entry names a component and a property; LangPropertyText reads that property's
            // current text.
            for (const LangEntry& entry : controller->entries())
                texts << entry.component + QLatin1Char('=') +
                             LangPropertyText(controller->component(entry), entry.property);
        }
        // Panel 3 holds the IP status, 4 the web server, 5 the public IP and 6 the local IP, as
        // the tests below check.
        for (int panel = 3; panel <= 6; ++panel)
            texts << main->panelText(panel);
        texts << headings();
        texts << main->findChild<QLabel*>(QStringLiteral("LabelIPStatus"))->text();
        texts << main->findChild<QWidget*>(QStringLiteral("PngSpeedButtonHTTPServer"))->toolTip();
        // Constants are included so a return to English must also restore the program-wide table.
        for (auto it = LanguageConstants::english().cbegin();
             it != LanguageConstants::english().cend(); ++it)
            texts << it.key() + QLatin1Char('=') + LangConst(it.key());
        return texts;
    }
};

// The server state and public IP are set before the switch, so the tooltip and panels 4 and 5 must
// be rebuilt in Spanish from that state.
TEST_F(LanguageSwitchTest, ASwitchReappliesWhatTheMainWindowSetByCode) {
    start();
    main->setWebServerRunning(true);
    main->setPublicIP(QStringLiteral("203.0.113.7"));
    pick(3082);

    EXPECT_EQ(main->windowTitle(), QStringLiteral(" Ostrand - Corvane  ::  1.00.043"));
    EXPECT_EQ(main->findChild<QTabWidget*>(QStringLiteral("PageControlMain"))->tabText(0),
              QStringLiteral("Estado IP"));
    EXPECT_EQ(main->findChild<QWidget*>(QStringLiteral("PngSpeedButtonHTTPServer"))->toolTip(),
              QStringLiteral("Detener el servidor web"));
    EXPECT_EQ(main->panelText(4), QStringLiteral("Servidor web: iniciado"));
    EXPECT_EQ(main->panelText(5), QStringLiteral("IP pública: 203.0.113.7"));
    EXPECT_EQ(main->panelText(6), QStringLiteral("IP local: ") + engine->localIP());
    EXPECT_EQ(headings(), QStringList({"Fecha", "ID", "IP", "Puerto", "Usuario", "Último acceso"}));
    EXPECT_EQ(info->windowTitle(), QStringLiteral(" Información  ::  Corvane -  Ostrand"));
}

TEST_F(LanguageSwitchTest, TheIPStatusWordFollowsTheLanguageAndKeepsItsColour) {
    start();
    const struct {
        int status;
        const char* word;
        const char* panel;
    } cases[] = {
        {TForm_Corvane_Principal::IPStatusChecking, "PRÜFUNG", "IP-Status: Prüfung"},
        {TForm_Corvane_Principal::IPStatusError, "FEHLER", "IP-Status: Fehler"},
        {TForm_Corvane_Principal::IPStatusUnknown, "UNBEKANNT", "IP-Status: Unbekannt"},
    };
    auto* word = main->findChild<QLabel*>(QStringLiteral("LabelIPStatus"));
    for (const auto& c : cases) {
        // Starting each case in English makes the pick of German a real change, which would not
        // happen if German were already current. Checking is the status at start, so it is not
        // set.
        pick(BuiltInLanguage);
        if (c.status != TForm_Corvane_Principal::IPStatusChecking)
            main->ShowIPStatus(c.status);
        const QColor colour = word->palette().color(QPalette::WindowText);
        pick(1031);
        EXPECT_EQ(word->text(), QString::fromUtf8(c.word));
        EXPECT_EQ(main->panelText(3), QString::fromUtf8(c.panel));
        EXPECT_EQ(word->palette().color(QPalette::WindowText), colour) << c.word;
        EXPECT_EQ(main->ipStatus(), c.status);
    }
    // Before the first checkout the public IP panel holds the label and ": " only.
    EXPECT_EQ(main->panelText(5), QStringLiteral("Externe IP: "));
}

// Sets a public IP and an exception status first, so panels filled by code are part of the
// comparison. The Spanish and German lists must differ from the English one and from each other;
// otherwise a switch doing nothing would pass.
TEST_F(LanguageSwitchTest, BackToEnglishRestoresEveryDesignedText) {
    start();
    main->setPublicIP(QStringLiteral("198.51.100.4"));
    main->ShowIPStatus(TForm_Corvane_Principal::IPStatusException);
    const QStringList english = everyText();

    pick(3082);
    const QStringList spanish = everyText();
    pick(1031);
    const QStringList german = everyText();
    EXPECT_NE(spanish, english);
    EXPECT_NE(german, spanish);
    pick(BuiltInLanguage);
    EXPECT_EQ(everyText(), english);
}

// The file adds French before start. Its caption gets the version appended, while the sections it
// lacks keep the English texts.
TEST_F(LanguageSwitchTest, ALanguageFileCaptionGetsTheVersionAppended) {
    root.write(QStringLiteral("app/French.lng"),
               "[Language]\nLANGID=1036\n[TForm_Corvane_Principal]\nCaption=Fenêtre principale\n");
    start();
    pick(1036);
    EXPECT_EQ(main->windowTitle(), QStringLiteral(" Fenêtre principale  1.00.043"));
    // Texts the file leaves out show as designed.
    EXPECT_EQ(main->findChild<QTabWidget*>(QStringLiteral("PageControlMain"))->tabText(2),
              QStringLiteral("Log"));
    EXPECT_EQ(main->panelText(4), QStringLiteral("Web server: Stopped"));
}

TEST_F(LanguageSwitchTest, StartUpChoosesTheStoredOrTheUsersLanguage) {
    const struct {
        const char* ini;
        const char* lang;
        int id;
    } cases[] = {
        {"", "es_ES.UTF-8", 3082},                           // first start: the user's language
        {"[General]\nLanguage=1033\n", "es_ES.UTF-8", 1033}, // English chosen before
        {"[General]\nLanguage=1031\n", "es_ES.UTF-8", 1031}, // German chosen before
        {"[General]\nLanguage=1036\n", "es_ES.UTF-8", 3082}, // its file is gone
        {"", "fr_FR.UTF-8", 1033},                           // no file for the user's language
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ini) + c.lang);
        // environment belongs to the fixture, so LANG is restored after the test.
        environment.set("LANG", c.lang);
        writeEngineIni(c.ini);
        start();
        EXPECT_EQ(languages->currentLanguage(), c.id);
        EXPECT_EQ(settingsPart<QComboBox>("ComboBoxLanguage")->currentIndex(),
                  languages->indexOfLanguage(c.id));
        EXPECT_EQ(main->findChild<QTabWidget*>(QStringLiteral("PageControlMain"))->tabText(0),
                  c.id == 3082   ? QStringLiteral("Estado IP")
                  : c.id == 1031 ? QStringLiteral("IP-Status")
                                 : QStringLiteral("IP Status"));
        stop();
        // Resets the program-wide constants, so the next case starts in English rather than
        // keeping this case's language.
        LangConstants().setTranslation({});
    }
}

TEST_F(LanguageSwitchTest, TheLanguagePickedIsSavedAtExitAndUsedAtTheNextStart) {
    start();
    pick(1031);
    stop();
    EXPECT_EQ(iniValue(engineIniText(), QStringLiteral("Language")), QStringLiteral("1031"));

    // The reset makes the German constant read at the end come from the saved choice at start-up,
    // not from what is left of the first run.
    LangConstants().setTranslation({});
    start();
    EXPECT_EQ(languages->currentLanguage(), 1031);
    EXPECT_EQ(settingsPart<QComboBox>("ComboBoxLanguage")->currentIndex(),
              languages->indexOfLanguage(1031));
    EXPECT_EQ(LangConst(QStringLiteral("wcb_SessionUser")), QStringLiteral("Benutzer"));
}

} // namespace
