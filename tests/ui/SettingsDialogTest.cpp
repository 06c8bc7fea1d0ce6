/*
 * Exercises the settings dialog through the shared window fixture, started with AuthMode=1 stored.
 * Tests replace field text with type(), press Apply, Undo or Close by object name, and then
 * compare the fields, their Color property, each page's Apply and Undo state, the engine's
 * settings and timer, and the INI text. Page 1 holds the IP checkout periods and switch, and page
 * 2 the authentication choice. Apply on page 1 may raise a modal message box, so
 * applyExpectingMessage polls for it and answers it while the click is still blocked.
 */
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <array>

namespace {

// Parallel to PeriodKeys: index i names a field and its INI key; the fields show seconds and the
// INI holds milliseconds.
const char* const PeriodEdits[] = {"EditIPCheckoutPeriod", "EditIPRetryPeriod",
                                   "EditIPExceptionPeriod", "EditIPUpdatePeriod"};
const char* const PeriodKeys[] = {"IPCheckPeriod", "IPCheckRetryPeriod", "IPCheckExceptionPeriod",
                                  "IPCheckUpdatePeriod"};

class SettingsDialogTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // AuthMode=1 makes the double authentication radio the one in force.
        writeEngineIni("[HTTP]\nAuthMode=1\n");
        start();
    }

    QLineEdit* edit(int i) const { return settingsPart<QLineEdit>(PeriodEdits[i]); }
    QColor colour(const char* name) const {
        return settingsPart(name)->property("Color").value<QColor>();
    }
    // Apply and Undo of a page are enabled together; the EXPECT checks that they agree, and the
    // Apply state is returned.
    bool pending(int page) const {
        const QByteArray apply = "PngSpeedButtonApply" + QByteArray::number(page);
        const QByteArray undo = "PngSpeedButtonUndo" + QByteArray::number(page);
        const bool applyOn = settingsPart(apply.constData())->isEnabled();
        EXPECT_EQ(settingsPart(undo.constData())->isEnabled(), applyOn);
        return applyOn;
    }
    void type(QWidget* field, const QString& text) const {
        // Selecting all and deleting first makes the text replace the content instead of being
        // inserted at the cursor.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    void click(const char* button) const { settingsPart<QToolButton>(button)->click(); }

    // Presses Apply of page 1 and gives the text of the message box it showed, if any: the box
    // is answered as soon as it is up.
    QString applyExpectingMessage() const {
        QString message;
        QTimer poll;
        // The click blocks while the box runs its own loop, and the 10 ms timer keeps firing
        // inside it; stopping before accept reads the box only once. With no box the click returns
        // at once and message stays empty.
        QObject::connect(&poll, &QTimer::timeout, [&message, &poll] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                message = box->text();
                poll.stop();
                box->accept();
            }
        });
        poll.start(10);
        click("PngSpeedButtonApply1");
        return message;
    }
};

TEST_F(SettingsDialogTest, StartsWithTheValuesInForceAndNothingPending) {
    EXPECT_EQ(settings->size(), QSize(663, 352));
    // Seconds shown for the four periods; the INI keeps each value times 1000.
    const char* const shown[] = {"120", "15", "15", "300"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(edit(i)->text(), QString::fromLatin1(shown[i]));
        EXPECT_EQ(colour(PeriodEdits[i]), TForm_Corvane_Settings::PlainColour);
    }
    EXPECT_TRUE(settingsPart<QCheckBox>("CheckBoxCheckoutIP")->isChecked());
    EXPECT_TRUE(settingsPart<QRadioButton>("RadioButtonAuthDouble")->isChecked());
    EXPECT_FALSE(pending(1));
    EXPECT_FALSE(pending(2));
    EXPECT_EQ(settings->windowTitle(), QStringLiteral(" Settings  ::  Corvane -  Ostrand"));

    auto* languageList = settingsPart<QComboBox>("ComboBoxLanguage");
    ASSERT_EQ(languageList->count(), 3);
    EXPECT_EQ(languageList->itemText(0), QStringLiteral("English (United States)"));
    EXPECT_EQ(languageList->currentIndex(), 0);
}

TEST_F(SettingsDialogTest, ApplyRaisesPeriodsToTheirMinimumsShowsAndSavesThem) {
    // 60 in the first field becomes 120, 10 in the second becomes 15 and 299 in the fourth becomes
    // 300; values at or above those, such as 20 and 600, are kept.
    const struct {
        std::array<const char*, 4> typed;
        std::array<const char*, 4> shown;
        std::array<const char*, 4> saved;
    } cases[] = {
        {{"60", "15", "15", "300"},
         {"120", "15", "15", "300"},
         {"120000", "15000", "15000", "300000"}},
        {{"120", "10", "20", "300"},
         {"120", "15", "20", "300"},
         {"120000", "15000", "20000", "300000"}},
        {{"600", "15", "15", "299"},
         {"600", "15", "15", "300"},
         {"600000", "15000", "15000", "300000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed[0]);
        for (int i = 0; i < 4; ++i)
            type(edit(i), QString::fromLatin1(c.typed[i]));
        EXPECT_TRUE(pending(1));
        // Typing alone marks the field with the pending colour.
        EXPECT_EQ(colour("EditIPRetryPeriod"), TForm_Corvane_Settings::PendingColour);
        EXPECT_TRUE(applyExpectingMessage().isEmpty());

        const QByteArray ini = engineIniText();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(edit(i)->text(), QString::fromLatin1(c.shown[i])) << PeriodEdits[i];
            // Each saved value is the shown one times 1000, e.g. 120 gives 120000.
            EXPECT_EQ(iniValue(ini, QString::fromLatin1(PeriodKeys[i])),
                      QString::fromLatin1(c.saved[i]));
            EXPECT_EQ(colour(PeriodEdits[i]), TForm_Corvane_Settings::PlainColour);
        }
        // The checkout timer takes the newly applied check period as its interval.
        EXPECT_EQ(engine->timerCheckoutIP().interval(), engine->settings().ipCheckPeriod);
        EXPECT_FALSE(pending(1));
    }
}

TEST_F(SettingsDialogTest, ANonNumberOrAPeriodBeyond32BitMillisecondsChangesNothing) {
    // An empty field is not a number, and 2147484 seconds is 2,147,484,000 ms, just past the
    // 2,147,483,647 that a 32-bit int holds.
    for (const char* bad : {"", "2147484"}) {
        SCOPED_TRACE(bad);
        const QByteArray iniBefore = engineIniText();
        const int periodBefore = engine->settings().ipCheckPeriod;
        // A valid first field next to the bad one shows that Apply is all or nothing: its 600 is
        // not applied either.
        type(edit(0), QStringLiteral("600"));
        type(edit(1), QString::fromLatin1(bad));

        EXPECT_EQ(
            applyExpectingMessage(),
            QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(bad)));
        EXPECT_EQ(engine->settings().ipCheckPeriod, periodBefore);
        EXPECT_EQ(engine->timerCheckoutIP().interval(), periodBefore);
        EXPECT_EQ(engineIniText(), iniBefore);
        // Both typed texts stay as they were, and the page stays pending.
        EXPECT_EQ(edit(1)->text(), QString::fromLatin1(bad));
        EXPECT_EQ(edit(0)->text(), QStringLiteral("600"));
        EXPECT_TRUE(pending(1));
    }
}

TEST_F(SettingsDialogTest, PeriodFieldsTakeDigitsOnly) {
    // Letters, the minus sign and the space are dropped, leaving 205.
    type(edit(2), QStringLiteral("2x0-5 "));
    EXPECT_EQ(edit(2)->text(), QStringLiteral("205"));
}

TEST_F(SettingsDialogTest, ATypedChangeStaysMarkedAcrossHidingAndShowing) {
    settings->show();
    type(edit(1), QStringLiteral("42"));
    // Close hides the dialog without applying or undoing.
    click("PngSpeedButtonConfigClose");
    EXPECT_FALSE(settings->isVisible());
    settings->show();
    EXPECT_EQ(edit(1)->text(), QStringLiteral("42"));
    EXPECT_EQ(colour("EditIPRetryPeriod"), TForm_Corvane_Settings::PendingColour);
    EXPECT_TRUE(pending(1));
    EXPECT_FALSE(pending(2));
    // The engine keeps the 15000 ms in force.
    EXPECT_EQ(engine->settings().ipCheckRetryPeriod, 15000);
}

TEST_F(SettingsDialogTest, UndoShowsTheValuesInForceAgainOnEachPage) {
    type(edit(1), QStringLiteral("99"));
    // Two changes on page 1; Undo1 reverts both of them.
    settingsPart<QCheckBox>("CheckBoxCheckoutIP")->click();
    click("PngSpeedButtonUndo1");
    EXPECT_EQ(edit(1)->text(), QStringLiteral("15"));
    EXPECT_TRUE(settingsPart<QCheckBox>("CheckBoxCheckoutIP")->isChecked());
    EXPECT_EQ(colour("CheckBoxCheckoutIP"), TForm_Corvane_Settings::PlainColour);
    EXPECT_FALSE(pending(1));

    // Page 2 is marked pending on its own, leaving page 1 untouched.
    settingsPart<QRadioButton>("RadioButtonAuthSingle")->click();
    EXPECT_TRUE(pending(2));
    EXPECT_EQ(colour("RadioButtonAuthSingle"), TForm_Corvane_Settings::PendingColour);
    click("PngSpeedButtonUndo2");
    EXPECT_TRUE(settingsPart<QRadioButton>("RadioButtonAuthDouble")->isChecked());
    EXPECT_FALSE(pending(2));
    EXPECT_EQ(engine->settings().authMode, 1);
}

TEST_F(SettingsDialogTest, ApplyingOptionsAndTheCheckoutSwitchTakesEffectAndSaves) {
    QSignalSpy ipCheck(engine.get(), &Engine::ipCheckApplied);
    settingsPart<QRadioButton>("RadioButtonAuthSingle")->click();
    click("PngSpeedButtonApply2");
    EXPECT_EQ(engine->settings().authMode, 0);
    EXPECT_EQ(iniValue(engineIniText(), QStringLiteral("AuthMode")), QStringLiteral("0"));
    EXPECT_FALSE(pending(2));

    // Unticking the checkout and applying page 1 turns it off in the settings, stops the timer and
    // saves IPCheckActive=0.
    settingsPart<QCheckBox>("CheckBoxCheckoutIP")->click();
    EXPECT_TRUE(applyExpectingMessage().isEmpty());
    EXPECT_FALSE(engine->settings().ipCheckActive);
    EXPECT_FALSE(engine->timerCheckoutIP().isActive());
    EXPECT_EQ(iniValue(engineIniText(), QStringLiteral("IPCheckActive")), QStringLiteral("0"));
    // One emission, and its argument is true in this switch-off case.
    ASSERT_EQ(ipCheck.count(), 1);
    EXPECT_TRUE(ipCheck.first().first().toBool()) << "the checkout was switched off";
}

TEST_F(SettingsDialogTest, PickingALanguageSwitchesAtOnceWithoutPendingChanges) {
    auto* languageList = settingsPart<QComboBox>("ComboBoxLanguage");
    // Picking from the list switches the language at once: the title and the checkbox text are
    // retranslated, and neither page is marked pending.
    languageList->setCurrentIndex(languages->indexOfLanguage(3082));
    EXPECT_EQ(languages->currentLanguage(), 3082);
    EXPECT_EQ(settings->windowTitle(), QStringLiteral(" Configuración  ::  Corvane -  Ostrand"));
    EXPECT_EQ(settingsPart<QCheckBox>("CheckBoxCheckoutIP")->text(),
              QStringLiteral("Activar la comprobación de la IP"));
    EXPECT_FALSE(pending(1));
    EXPECT_FALSE(pending(2));
}

} // namespace
