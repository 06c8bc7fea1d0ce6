/*
 * Checks the built-in English constant table and the LanguageConstants overlay. LangConst looks a
 * name up in the program-wide constants. text() on an instance returns the translation for a known
 * name when one is set, and the English text otherwise. Unknown names raise EngineError. The last
 * test runs reader threads against repeated translation switches.
 */
#include "ui/LangConst.h"
#include "core/EngineError.h"

#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(LangConstTest, TableHoldsEveryConstantOfTheProgram) {
    const QHash<QString, QString>& english = LanguageConstants::english();
    // The count follows the table, so adding or removing a constant means changing it here.
    EXPECT_EQ(english.size(), 59);
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        EXPECT_TRUE(it.key().startsWith(QLatin1String("wcb_"))) << it.key().toStdString();
        EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
    }
}

TEST(LangConstTest, EnglishTextsAreExact) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"wcb_CHECKING", "CHECKING"},
        {"wcb_IPstatusException", "IP status: Exception"},
        {"wcb_ErrorLimit", "The maximum number of user has been reached"},
        {"wcb_UserInUse", "User name already in use. Please choose another name."},
        {"wcb_HTML_PrevDay", "Previus day"},
        {"wcb_HTML_Searchsuccesful", "Search succesful"},
        {"wcb_HTML_Thumbsmode", "Thumb mode"},
        {"wcb_HTML_SetThumbsmode", "Thumbs mode"},
        {"wcb_HTML_Snapshot", "Status"},
        {"wcb_HTML_PleaseClose", "Please close the web browser to avoid undesired access"},
        {"wcb_LicenseURL", "lang=en"},
    };
    // Compared character for character, so the texts must stay exactly as written.
    for (const auto& c : cases)
        EXPECT_EQ(LangConst(QString::fromLatin1(c.name)), QString::fromLatin1(c.text)) << c.name;
}

TEST(LangConstTest, UnknownNameRaisesNamingIt) {
    try {
        LangConst(QStringLiteral("wcb_NoSuchText"));
        FAIL() << "no error raised";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Constant \"wcb_NoSuchText\" not found"));
    }
}

TEST(LangConstTest, TranslationOverlaysEnglishAndCannotAddNames) {
    LanguageConstants constants;
    // wcb_Invented is not in the English table, so the translation cannot add it and asking for it
    // still throws.
    constants.setTranslation({{QStringLiteral("wcb_HTML_Title"), QStringLiteral("Videovigilancia")},
                              {QStringLiteral("wcb_Invented"), QStringLiteral("x")}});
    EXPECT_EQ(constants.text(QStringLiteral("wcb_HTML_Title")), QStringLiteral("Videovigilancia"));
    EXPECT_EQ(constants.text(QStringLiteral("wcb_HTML_Logout")), QStringLiteral("End session"));
    EXPECT_THROW(constants.text(QStringLiteral("wcb_Invented")), EngineError);

    // A second language replaces the first: what it leaves out is English again.
    constants.setTranslation({{QStringLiteral("wcb_HTML_Logout"), QStringLiteral("Beenden")}});
    EXPECT_EQ(constants.text(QStringLiteral("wcb_HTML_Title")),
              QStringLiteral("Direct video surveillance"));
    EXPECT_EQ(constants.text(QStringLiteral("wcb_HTML_Logout")), QStringLiteral("Beenden"));

    // An empty translation brings back English for every name.
    constants.setTranslation({});
    EXPECT_EQ(constants.text(QStringLiteral("wcb_HTML_Logout")), QStringLiteral("End session"));
}

TEST(LangConstTest, ReadersDuringSwitchesSeeOldOrNewText) {
    LanguageConstants constants;
    const QString name = QStringLiteral("wcb_HTML_PleaseClose");
    const QString english = LanguageConstants::english().value(name);
    const QString german =
        QStringLiteral("Bitte schließen Sie den Browser, um Zugriffe zu vermeiden");
    const QHash<QString, QString> translation{{name, german}};

    std::atomic<bool> stop{false};
    std::atomic<int> damaged{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    // Four readers count each text that is neither whole English nor whole German, which would
    // mean a read saw a half-made switch.
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                const QString text = constants.text(name);
                if (text != english && text != german)
                    ++damaged;
                ++reads;
            }
        });
    }
    // Keep switching until the readers have surely overlapped with it.
    for (int i = 0; i < 2000 || reads < 2000; ++i)
        constants.setTranslation(i % 2 == 0 ? translation : QHash<QString, QString>());
    stop = true;
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_EQ(damaged, 0);
}
