/*
 * Covers language files and the manager that switches between them. ParseLanguageFile turns
 * INI-like text into a LanguageFile holding a langId and sections of texts. LanguageManager scans
 * a folder for .lng files and lists English first, then each language. setCurrentLanguage loads
 * the chosen file's constants into its LanguageConstants and keeps its window texts for
 * windowText. Further tests check the start-up choice, the shipped Spanish and German files, the
 * web address helper, locale name mapping, the environment's locale, and period input.
 */
#include "ui/LanguageManager.h"
#include "EnvironmentGuard.h"
#include "TempFolder.h"
#include "ui/LanguageIds.h"
#include "ui/PeriodInput.h"
#include "ui/UserLanguage.h"

#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QString languageFolder() {
    // The macro gives the folder the shipped Spanish.lng and German.lng are read from.
    return QStringLiteral(CORVANE_LANGUAGE_SOURCE_DIR);
}

QByteArray readAll(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The translated properties of each window, by language file section.
const QHash<QString, QStringList>& windowKeys() {
    // For each window section, the shipped files must hold exactly these keys, compared in
    // lowercase by the shipped-files test.
    static const QHash<QString, QStringList> keys{
        {QStringLiteral("TForm_Corvane_Principal"),
         {"Caption",
          "TabSheetIP.Caption",
          "TabSheetSessions.Caption",
          "TabSheetLog.Caption",
          "LabelIPTitle.Caption",
          "LabelIPCheck.Caption",
          "LabelIPException.Caption",
          "LabelIPError.Caption",
          "LabelIPUpdate.Caption",
          "PngSpeedButtonCheckIPNow.Caption",
          "PngSpeedButtonUsers.Hint",
          "PngSpeedButtonSettings.Hint",
          "PngSpeedButtonAbout.Hint",
          "PngSpeedButtonClose.Hint",
          "LabelTitlewww.Caption",
          "LabelTitlewww.Hint",
          "LabelTitleOstrand.Caption",
          "ImageLogo.Hint",
          "CoolTrayIcon.Hint",
          "Close1.Caption"}},
        {QStringLiteral("TForm_Corvane_Settings"),
         {"Caption", "TabSheetIPCheckout.Caption", "TabSheetOptions.Caption",
          "LabelCheckoutPeriod.Caption", "LabelRetryPeriod.Caption", "LabelExceptionPeriod.Caption",
          "LabelUpdatePeriod.Caption", "LabelLanguage.Caption", "CheckBoxCheckoutIP.Caption",
          "GroupBoxAuth.Caption", "RadioButtonAuthSingle.Caption", "RadioButtonAuthDouble.Caption",
          "PngSpeedButtonApply1.Hint", "PngSpeedButtonUndo1.Hint", "PngSpeedButtonApply2.Hint",
          "PngSpeedButtonUndo2.Hint", "PngSpeedButtonConfigClose.Hint"}},
        {QStringLiteral("TForm_Corvane_Users"),
         {"Caption", "LabelUser.Caption", "LabelPass.Caption", "TabSheetUsersServer.Caption",
          "TabSheetUsersLocal.Caption", "ValueListEditorUsersServer.TitleCaptions",
          "ValueListEditorUsersLocal.TitleCaptions", "PngSpeedButtonAddUser.Hint",
          "PngSpeedButtonEditUser.Hint", "PngSpeedButtonDeleteUser.Hint",
          "PngSpeedButtonLoadServerUsers.Hint", "PngSpeedButtonApply.Hint",
          "PngSpeedButtonCancel.Hint"}},
        {QStringLiteral("TForm_Corvane_UserEdit"),
         {"Caption", "LabelUser.Caption", "LabelPass.Caption", "PngSpeedButtonApply.Hint",
          "PngSpeedButtonCancel.Hint"}},
        {QStringLiteral("TForm_Corvane_Info"),
         {"Caption", "LabelTitle1.Caption", "LabelTitle2.Caption", "LabelInfoDev.Caption",
          "PngSpeedButtonInfoClose.Hint", "LabelInfowww.Hint"}},
    };
    return keys;
}

} // namespace

// Lines starting with ';' are skipped, and so is a key before any section. Section and key names
// match without regard to case. The first of two spellings of a key wins, and a line without '='
// is skipped. An empty value reads as null, like an absent key. Surrounding double quotes are
// removed but the blanks inside them stay, and "prüfen" must come out as the same characters.
TEST(LanguageFileTest, ReadsSectionsKeysAndQuotedValuesAsUtf8) {
    const LanguageFile file =
        ParseLanguageFile("\xEF\xBB\xBF; a comment\r\n"
                          "orphan=outside any section\r\n"
                          "[language]\r\n"
                          "LangId = 1031 \r\n"
                          "[Constants]\r\n"
                          "wcb_HTML_Search=Suchen\r\n"
                          "WCB_HTML_SEARCH=second spelling loses\r\n"
                          "no equals sign\r\n"
                          "wcb_HTML_Index=\r\n"
                          "[TForm_Corvane_Principal]\r\n"
                          "PngSpeedButtonCheckIPNow.Caption=\"  Jetzt prüfen\"\r\n"
                          "TabSheetLog.Caption=Protokoll\r\n");
    // The section is written "[language]" and the key "LangId", and the value " 1031 " has blanks
    // around it, yet the number is found.
    EXPECT_EQ(file.langId, 1031);
    EXPECT_EQ(file.text(QStringLiteral("CONSTANTS"), QStringLiteral("wcb_html_search")),
              QStringLiteral("Suchen"));
    EXPECT_EQ(file.text(QStringLiteral("TForm_Corvane_Principal"),
                        QStringLiteral("PngSpeedButtonCheckIPNow.Caption")),
              QStringLiteral("  Jetzt prüfen"));
    EXPECT_TRUE(file.text(QStringLiteral("Constants"), QStringLiteral("orphan")).isNull());
    EXPECT_TRUE(file.text(QStringLiteral("Constants"), QStringLiteral("wcb_HTML_Index")).isNull());
    EXPECT_TRUE(file.text(QStringLiteral("Nothing"), QStringLiteral("Caption")).isNull());
}

// Decimal and 0x hexadecimal are accepted, so "0x0C0A" gives 3082. Zero, negatives, values past
// 65535 such as 70000, words and an empty value all give 0. So does a file without a Language
// section.
TEST(LanguageFileTest, OnlyANonZero16BitLangIdMakesALanguage) {
    const struct {
        const char* value;
        int id;
    } cases[] = {
        {"3082", 3082}, {"0x0C0A", 3082}, {"0", 0}, {"-3082", 0},
        {"70000", 0},   {"Spanish", 0},   {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseLanguageFile(QByteArray("[Language]\nLANGID=") + c.value).langId, c.id)
            << c.value;
    EXPECT_EQ(ParseLanguageFile("[Constants]\nwcb_ERROR=x\n").langId, 0);
}

// Only .lng files directly in the folder are read, so French.txt and sub/Italian.lng are not.
// Files with langId 0 (Broken, Zero) are dropped. English.lng adds no entry because 1033 is the
// built-in English, so the return is 3 and the list has 4 entries. An id with no known locale
// name, 4660, is shown as the number itself.
TEST(LanguageManagerTest, ScanListsEnglishFirstThenEachLanguageFileInNameOrder) {
    TempFolder folder;
    folder.write(QStringLiteral("Spanish.lng"), "[Language]\nLANGID=3082\n");
    folder.write(QStringLiteral("German.lng"), "[Language]\nLANGID=1031\n");
    folder.write(QStringLiteral("English.lng"), "[Language]\nLANGID=1033\n");
    folder.write(QStringLiteral("Broken.lng"), "[Constants]\nwcb_ERROR=x\n");
    folder.write(QStringLiteral("Zero.lng"), "[Language]\nLANGID=0\n");
    folder.write(QStringLiteral("Unnamed.lng"), "[Language]\nLANGID=4660\n");
    folder.write(QStringLiteral("French.txt"), "[Language]\nLANGID=1036\n");
    folder.write(QStringLiteral("sub/Italian.lng"), "[Language]\nLANGID=1040\n");

    LanguageConstants constants;
    LanguageManager languages(constants);
    EXPECT_EQ(languages.ScanForLangFiles(folder.path()), 3);
    ASSERT_EQ(languages.languageCount(), 4);
    const int ids[] = {1033, 1031, 3082, 4660};
    const char* const names[] = {"English (United States)", "German (Germany)", "Spanish (Spain)",
                                 "4660"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(languages.languageID(i), ids[i]) << i;
        EXPECT_EQ(languages.languageName(i), QString::fromLatin1(names[i])) << i;
        EXPECT_EQ(languages.indexOfLanguage(ids[i]), i);
    }
    EXPECT_EQ(languages.indexOfLanguage(1036), -1);
    // Scanning alone does not switch; the built-in language stays current.
    EXPECT_EQ(languages.currentLanguage(), BuiltInLanguage);
}

TEST(LanguageManagerTest, WithoutLanguageFilesOnlyEnglishIsListed) {
    TempFolder folder;
    LanguageConstants constants;
    LanguageManager languages(constants);
    EXPECT_EQ(languages.ScanForLangFiles(folder.path()), 0);
    EXPECT_EQ(languages.languageCount(), 1);
    EXPECT_EQ(languages.languageID(0), BuiltInLanguage);
}

// A switch emits languageChanged once. Constant names from the file match without regard to case:
// WCB_error sets wcb_ERROR. A window text the file lacks comes back null, so the designed text
// stays. Asking for an id that has no file switches to English and still counts as a change.
TEST(LanguageManagerTest, SwitchingSetsConstantsAndWindowTextsAndFallsBackToEnglish) {
    TempFolder folder;
    folder.write(QStringLiteral("German.lng"),
                 "[Language]\nLANGID=1031\n[Constants]\nWCB_error=FEHLER\nwcb_Invented=x\n"
                 "[TForm_Corvane_Principal]\nTabSheetLog.Caption=Protokoll\n");
    LanguageConstants constants;
    LanguageManager languages(constants);
    languages.ScanForLangFiles(folder.path());
    QSignalSpy changed(&languages, &LanguageManager::languageChanged);

    languages.setCurrentLanguage(1031);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(languages.currentLanguage(), 1031);
    EXPECT_EQ(constants.text(QStringLiteral("wcb_ERROR")), QStringLiteral("FEHLER"));
    // What the file leaves out stays English; what it invents is no constant.
    EXPECT_EQ(constants.text(QStringLiteral("wcb_UNKNOWN")), QStringLiteral("UNKNOWN"));
    EXPECT_ANY_THROW(constants.text(QStringLiteral("wcb_Invented")));
    EXPECT_EQ(languages.windowText(QStringLiteral("TForm_Corvane_Principal"),
                                   QStringLiteral("TabSheetLog.Caption")),
              QStringLiteral("Protokoll"));
    EXPECT_TRUE(languages
                    .windowText(QStringLiteral("TForm_Corvane_Principal"),
                                QStringLiteral("TabSheetIP.Caption"))
                    .isNull());

    languages.setCurrentLanguage(1031);
    // Picking the language already in force emits nothing.
    EXPECT_EQ(changed.count(), 1) << "the language in force was switched to again";

    // A language without a file means English.
    languages.setCurrentLanguage(1036);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(languages.currentLanguage(), BuiltInLanguage);
    EXPECT_EQ(constants.text(QStringLiteral("wcb_ERROR")), QStringLiteral("ERROR"));
    EXPECT_TRUE(languages
                    .windowText(QStringLiteral("TForm_Corvane_Principal"),
                                QStringLiteral("TabSheetLog.Caption"))
                    .isNull());
}

// chooseStartLanguage returns the list index of the language it switched to; -1 means nothing
// stored. A stored language wins over the user's, even English. A stored id whose file was not
// scanned falls back to the user's language. When neither fits, index 0, English, is used.
TEST(LanguageManagerTest, StartUpTakesTheStoredLanguageThenTheUsersThenKeepsEnglish) {
    TempFolder folder;
    folder.write(QStringLiteral("German.lng"), "[Language]\nLANGID=1031\n");
    folder.write(QStringLiteral("Spanish.lng"), "[Language]\nLANGID=3082\n");
    const struct {
        int stored;
        int user;
        int index;
        int current;
    } cases[] = {
        {1031, 3082, 1, 1031}, // the stored choice wins
        {-1, 3082, 2, 3082},   // none stored: the user's language
        {1036, 3082, 2, 3082}, // the stored language's file is gone
        {1033, 3082, 0, 1033}, // English stored while files exist
        {-1, 1036, 0, 1033},   // nothing fits: the list shows English
        {-1, 0, 0, 1033},      // the user's language is not known
    };
    for (const auto& c : cases) {
        LanguageConstants constants;
        LanguageManager languages(constants);
        languages.ScanForLangFiles(folder.path());
        EXPECT_EQ(languages.chooseStartLanguage(c.stored, c.user), c.index)
            << c.stored << " " << c.user;
        EXPECT_EQ(languages.currentLanguage(), c.current) << c.stored << " " << c.user;
    }
}

// The constants section must have as many keys as the English table, and every English key must
// have a non-empty text, so no extra or unknown constant can hide. Each window section's key set
// must equal windowKeys, and no text may be blank.
TEST(LanguageManagerTest, ShippedLanguagesTranslateEveryConstantAndWindowText) {
    const struct {
        const char* file;
        int id;
        const char* query;
    } shipped[] = {{"Spanish.lng", 3082, "lang=es"}, {"German.lng", 1031, "lang=de"}};
    for (const auto& s : shipped) {
        SCOPED_TRACE(s.file);
        const LanguageFile file =
            ParseLanguageFile(readAll(languageFolder() + QLatin1Char('/') + s.file));
        EXPECT_EQ(file.langId, s.id);

        const QHash<QString, QString>& english = LanguageConstants::english();
        // The sections map is read directly by lowercase name, and its keys are compared with
        // lowercased expected names, because this bypasses the case-folding done by text().
        const QHash<QString, QString> constants = file.sections.value(QStringLiteral("constants"));
        EXPECT_EQ(constants.size(), english.size()) << "a constant the program does not know";
        for (auto it = english.cbegin(); it != english.cend(); ++it)
            EXPECT_FALSE(file.text(QStringLiteral("Constants"), it.key()).isEmpty())
                << it.key().toStdString();
        EXPECT_EQ(file.text(QStringLiteral("Constants"), QStringLiteral("wcb_LicenseURL")),
                  QString::fromLatin1(s.query));

        const QHash<QString, QStringList>& windows = windowKeys();
        for (auto window = windows.cbegin(); window != windows.cend(); ++window) {
            const QHash<QString, QString> texts = file.sections.value(window.key().toLower());
            QSet<QString> expected;
            for (const QString& key : window.value())
                expected.insert(key.toLower());
            EXPECT_EQ(QSet<QString>(texts.keyBegin(), texts.keyEnd()), expected)
                << window.key().toStdString();
            for (auto text = texts.cbegin(); text != texts.cend(); ++text)
                EXPECT_FALSE(text.value().trimmed().isEmpty()) << text.key().toStdString();
        }
        // The button's caption keeps the blanks that part it from its picture.
        EXPECT_TRUE(file.text(QStringLiteral("TForm_Corvane_Principal"),
                              QStringLiteral("PngSpeedButtonCheckIPNow.Caption"))
                        .startsWith(QStringLiteral("  ")));
    }
}

TEST(LanguageManagerTest, WebSiteAddressCarriesTheLanguageAndOnlyWebAddressesAreOpened) {
    TempFolder folder;
    folder.write(QStringLiteral("German.lng"),
                 "[Language]\nLANGID=1031\n[Constants]\nwcb_LicenseURL=lang=de\n");
    LanguageManager languages(LangConstants());
    languages.ScanForLangFiles(folder.path());

    EXPECT_EQ(WebSiteUrl(QStringLiteral("https://www.ostrand.example")).toString(),
              QStringLiteral("https://www.ostrand.example?lang=en"));
    languages.setCurrentLanguage(1031);
    EXPECT_EQ(WebSiteUrl(QStringLiteral("http://www.ostrand.example")).toString(),
              QStringLiteral("http://www.ostrand.example?lang=de"));
    for (const char* unsafe : {"file:///etc/passwd", "C:\\Windows\\System32\\calc.exe",
                               "/usr/bin/xterm", "javascript:alert(1)", "https://", ""})
        EXPECT_TRUE(WebSiteUrl(QString::fromLatin1(unsafe)).isEmpty()) << unsafe;
    languages.setCurrentLanguage(BuiltInLanguage);
}

// The encoding and an '@' suffix are dropped, and '-' is accepted as a separator. A language with
// an unknown or missing region takes that language's default: es_XX and es give 3082. C and POSIX
// count as US English, and an unknown locale gives 0. The reverse lookup gives "" for an id
// without a locale.
TEST(LanguageIdsTest, LocaleNamesMapToWindowsLanguageIds) {
    const struct {
        const char* locale;
        int id;
    } cases[] = {
        {"es_ES.UTF-8", 3082}, {"es_ES", 3082}, {"es_MX.UTF-8", 2058},
        {"es", 3082},          {"es_XX", 3082}, {"de_DE.UTF-8@euro", 1031},
        {"de_AT", 3079},       {"de-CH", 2055}, {"en_US.UTF-8", 1033},
        {"en_GB", 2057},       {"C", 1033},     {"C.UTF-8", 1033},
        {"POSIX", 1033},       {"xx_YY", 0},    {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageIdOfLocaleName(c.locale), c.id) << c.locale;
    EXPECT_EQ(LocaleNameOfLanguageId(3082), "es_ES");
    EXPECT_EQ(LocaleNameOfLanguageId(4660), "");
}

#ifndef Q_OS_WIN
// LC_ALL is tried first, then LC_MESSAGES, then LANG. An empty value is passed over like an unset
// one, and nothing set at all gives 1033.
TEST(UserLanguageTest, LocaleVariablesDecideInPosixOrder) {
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        int id;
    } cases[] = {
        {"de_DE.UTF-8", "es_ES.UTF-8", "en_GB.UTF-8", 1031},
        {nullptr, "es_ES.UTF-8", "de_DE.UTF-8", 3082},
        {"", "", "es_ES.UTF-8", 3082},
        {nullptr, nullptr, nullptr, 1033},
    };
    for (const auto& c : cases) {
        // Made inside the loop, so each case's variables are put back before the next case sets
        // its own.
        EnvironmentGuard environment;
        environment.set("LC_ALL", c.all ? QByteArray(c.all) : QByteArray());
        environment.set("LC_MESSAGES", c.messages ? QByteArray(c.messages) : QByteArray());
        environment.set("LANG", c.lang ? QByteArray(c.lang) : QByteArray());
        EXPECT_EQ(platform::UserDefaultLanguageId(), c.id)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-");
    }
}
#endif

// Seconds are multiplied by 1000 and must fit a 32-bit int. 2147483 gives 2147483000, under
// 2147483647, while 2147484 would give 2147484000 and is refused. Empty text, letters and
// fractions are refused too.
TEST(PeriodInputTest, WholeSecondsBecomeMillisecondsWithinThe32BitRange) {
    const struct {
        const char* text;
        std::optional<int> ms;
    } cases[] = {
        {"60", 60000},
        {"0", 0},
        {"2147483", 2147483000},
        {"2147484", std::nullopt}, // its milliseconds pass the 32-bit range
        {"99999999999", std::nullopt},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeriodMsFromSeconds(QString::fromLatin1(c.text)), c.ms) << c.text;
}
