/*
 * Tests IniFile, which reads and edits profile-style settings files, through a fixture that owns
 * one temporary folder and one IniFile bound to Test.ini inside it. No read is cached: each read
 * goes back to the file on disk, so a test can rewrite the file with write() between calls and the
 * same ini object sees the new text. Table-driven cases check the read rules for case, whitespace,
 * quotes, comments and duplicates. Other cases check the exact bytes left after writeString,
 * replaceSection and eraseSection. ParseIniInteger is tested on its own, and refused or failed
 * writes must raise EngineError and leave the file unchanged.
 */
#include "core/IniFile.h"
#include "core/EngineError.h"

#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <climits>

namespace {

// Files the program creates use the system's line end.
QByteArray native(QByteArray text) {
#ifdef Q_OS_WIN
    // Only files the program creates from scratch take the system line end; an edited file keeps
    // its own line ends, as the CRLF case in the writeString test shows.
    text.replace("\n", "\r\n");
#endif
    return text;
}

class IniFileTest : public ::testing::Test {
protected:
    QString path() const { return tmp.file(QStringLiteral("Test.ini")); }
    void write(const QByteArray& content) const { tmp.write(QStringLiteral("Test.ini"), content); }
    QByteArray content() const { return tmp.read(QStringLiteral("Test.ini")); }

    TempFolder tmp;
    // Initialised after tmp because members are built in declaration order and path() needs the
    // folder to exist; only the path is given here, so no file is created until something is
    // written.
    IniFile ini{path()};
};

// Section and key names match without regard to case, and spaces around brackets, names and values
// are trimmed. CRLF and a UTF-8 byte order mark are accepted, and the first of duplicate sections
// or keys wins. The default comes back when the key sits in another section, is commented out,
// comes before any section or has no '='.
TEST_F(IniFileTest, ReadStringFollowsTheProfileRules) {
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        const char* expected;
    };
    // One matching pair of double or single quotes around a value is stripped, and spaces inside
    // them are kept. A mismatched pair or a lone quote stays as written, and only the first '='
    // splits the key from the value.
    const Case cases[] = {
        {"[General]\nKey=value\n", "General", "Key", "value"},
        {"[General]\nKey=value\n", "gENERAL", "kEY", "value"},
        {"  [ General ]  \n  Key  =  some value  \n", "General", "Key", "some value"},
        {"[General]\r\nKey=value\r\n", "General", "Key", "value"},
        {"\xEF\xBB\xBF[General]\nKey=value\n", "General", "Key", "value"},
        {"[A]\nKey=first\n[a]\nKey=second\n", "A", "Key", "first"},
        {"[A]\nKey=first\nKEY=second\n", "A", "Key", "first"},
        {"[A]\nOther=1\n[B]\nKey=b\n", "A", "Key", "default"},
        {"[A]\nKey=\"quoted\"\n", "A", "Key", "quoted"},
        {"[A]\nKey='single'\n", "A", "Key", "single"},
        {"[A]\nKey=\"mixed'\n", "A", "Key", "\"mixed'"},
        {"[A]\nKey=\"\n", "A", "Key", "\""},
        {"[A]\nKey=\" padded \"\n", "A", "Key", " padded "},
        {"[A]\nKey=a=b=c\n", "A", "Key", "a=b=c"},
        {"[A]\nKey=\n", "A", "Key", ""},
        {"[A]\n;Key=commented\n", "A", "Key", "default"},
        {"[A]\n; note\nKey=after comment\n", "A", "Key", "after comment"},
        {"Key=before any section\n[A]\n", "A", "Key", "default"},
        {"[A]\nKey\n", "A", "Key", "default"},
        {"[A] ; trailing text\nKey=v\n", "A", "Key", "v"},
        {"[A]\nKey=Z\xC3\xBCrich\n", "A", "Key", "Z\xC3\xBCrich"},
        {"[A]\nKey=v\n", "Missing", "Key", "default"},
    };
    // Every case reuses the same ini object; write() replaces the whole file, so this also shows
    // that nothing from the previous case lingers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file);
        EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                 QStringLiteral("default")),
                  QString::fromUtf8(c.expected));
    }
}

// Each reader falls back to its default when the file is absent, and reading must not create the
// file.
TEST_F(IniFileTest, MissingFileGivesDefaults) {
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("Key"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("A"), QStringLiteral("Key"), 42), 42);
    EXPECT_TRUE(ini.readBool(QStringLiteral("A"), QStringLiteral("Key"), true));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("A")));
    EXPECT_TRUE(ini.readSection(QStringLiteral("A")).isEmpty());
    EXPECT_FALSE(tmp.exists(QStringLiteral("Test.ini")));
}

TEST_F(IniFileTest, LongTextIsCutToMaxTextLength) {
    const QByteArray value(3000, 'x');
    // The 3000-character value must be longer than MaxTextLength, so the read keeps only that many
    // leading characters.
    write("[A]\nKey=" + value + "\n");
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("Key"), QString()),
              QString(IniFile::MaxTextLength, QLatin1Char('x')));
}

// Had the first read been cached, the second would still give 1.
TEST_F(IniFileTest, EveryReadSeesTheFileAsItIsNow) {
    write("[A]\nKey=1\n");
    EXPECT_EQ(ini.readInteger(QStringLiteral("A"), QStringLiteral("Key"), 0), 1);
    write("[A]\nKey=2\n");
    EXPECT_EQ(ini.readInteger(QStringLiteral("A"), QStringLiteral("Key"), 0), 2);
}

// Decimal takes an optional sign and surrounding spaces and must fit in int. Hex after 0x or 0X is
// read as a 32-bit pattern, so 0x80000000 gives INT_MIN and 0xFFFFFFFF gives -1. Leading zeros are
// allowed as long as the value fits. A negative sign before hex, trailing junk, inner spaces,
// fractions, empty text and values out of range all give the default.
TEST(ParseIniIntegerTest, DecimalHexadecimalAndInvalidTexts) {
    struct Case {
        const char* text;
        int expected;
    };
    // 777 is not among the valid results, so a case that falls back to the default cannot pass by
    // chance.
    const int def = 777;
    const Case cases[] = {
        {"10", 10},
        {"-5", -5},
        {"+5", 5},
        {" 7 ", 7},
        {"0", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"0x10", 16},
        {"0X1f", 31},
        {"0x7FFFFFFF", INT_MAX},
        {"0x80000000", INT_MIN},
        {"0xFFFFFFFF", -1},
        {"0x0000000010", 16},
        {"0x", def},
        {"0X", def},
        {"0x100000000", def},
        {"0xZ1", def},
        {"0x-1", def},
        {"0x 1", def},
        {"0x0x10", def},
        {"-0x10", def},
        {"12abc", def},
        {"", def},
        {"   ", def},
        {"-", def},
        {"1 2", def},
        {"1.5", def},
        {"99999999999", def},
        {"2147483648", def},
        {"-2147483649", def},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIniInteger(QString::fromUtf8(c.text), def), c.expected);
    }
}

// readBool goes through the same integer parse: nonzero is true and 0 or 0x0 is false. Text that
// does not parse, an empty value or a missing key gives the default, which the two bool columns
// tell apart. Quotes are stripped before parsing, so "3" gives 3.
TEST_F(IniFileTest, IntegersAndBooleansFromTheFile) {
    struct Case {
        const char* file;
        int integer;   // readInteger with default 9
        bool boolTrue; // readBool with default true
        // readBool with default false.
        bool boolFalse;
    };
    const Case cases[] = {
        {"[A]\nKey=1\n", 1, true, true},     {"[A]\nKey=0\n", 0, false, false},
        {"[A]\nKey=2\n", 2, true, true},     {"[A]\nKey=-1\n", -1, true, true},
        {"[A]\nKey=0x0\n", 0, false, false}, {"[A]\nKey=\"3\"\n", 3, true, true},
        {"[A]\nKey=abc\n", 9, true, false},  {"[A]\nKey=\n", 9, true, false},
        {"[A]\n", 9, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file);
        EXPECT_EQ(ini.readInteger(QStringLiteral("A"), QStringLiteral("Key"), 9), c.integer);
        EXPECT_EQ(ini.readBool(QStringLiteral("A"), QStringLiteral("Key"), true), c.boolTrue);
        EXPECT_EQ(ini.readBool(QStringLiteral("A"), QStringLiteral("Key"), false), c.boolFalse);
    }
}

// Only the first section that matches, in any case, is read, and its entries come back in file
// order. Comments, lines without '=', blank lines and later repeats of a key in another case are
// skipped, and values are unquoted.
TEST_F(IniFileTest, ReadSectionGivesEntriesInFileOrder) {
    write("[Other]\nx=1\n"
          "[Accounts]\n"
          "; comment\n"
          "zeta=\"z\"\n"
          "alpha=a\n"
          "ZETA=duplicate\n"
          "no equals sign\n"
          "\n"
          "[accounts]\nlater=ignored\n");
    const IniEntries expected = {{QStringLiteral("zeta"), QStringLiteral("z")},
                                 {QStringLiteral("alpha"), QStringLiteral("a")}};
    // The upper-case query still finds [Accounts], and the later [accounts] copy is never reached.
    EXPECT_EQ(ini.readSection(QStringLiteral("ACCOUNTS")), expected);
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("accounts")));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Missing")));
    EXPECT_TRUE(ini.readSection(QStringLiteral("Missing")).isEmpty());
}

// An existing key, compared without case, has its value replaced in the first matching section,
// while every other line, including comments and unknown keys, stays as it was. A new key goes
// after the last key of the section, before trailing comments and blank lines. A missing section
// is appended after one blank line.
TEST_F(IniFileTest, WriteStringPlacesTheKeyAndKeepsEveryOtherLine) {
    struct Case {
        const char* name;
        const char* before; // nullptr: no file
        const char* section;
        const char* key;
        const char* after;
    };
    const Case cases[] = {
        {"replaces the first matching key",
         "; settings\n[A]\nUnknown=keep\nkey=old\n\n[B]\nKey=other\n[A]\nKey=dup\n", "a", "KEY",
         "; settings\n[A]\nUnknown=keep\nkey=new\n\n[B]\nKey=other\n[A]\nKey=dup\n"},
        {"replaces only the first duplicate key", "[A]\nKey=1\nKey=2\n", "A", "Key",
         "[A]\nKey=new\nKey=2\n"},
        {"inserts after the last key, before blank lines and the next section",
         "[A]\nX=1\n; tail comment\n\n\n[B]\nY=2\n", "A", "Key",
         "[A]\nX=1\nKey=new\n; tail comment\n\n\n[B]\nY=2\n"},
        {"inserts right after the header of a section without keys", "[A]\n; only a comment\n[B]\n",
         "A", "Key", "[A]\nKey=new\n; only a comment\n[B]\n"},
        {"writes into the first of duplicate sections", "[A]\nX=1\n[B]\n[A]\nY=2\n", "A", "Key",
         "[A]\nX=1\nKey=new\n[B]\n[A]\nY=2\n"},
        {"appends a missing section after a blank line", "[A]\nX=1\n", "B", "Key",
         "[A]\nX=1\n\n[B]\nKey=new\n"},
        {"appends without a second blank line", "[A]\nX=1\n\n", "B", "Key",
         "[A]\nX=1\n\n[B]\nKey=new\n"},
        {"completes a last line without line end", "[A]\nX=1", "A", "Key", "[A]\nX=1\nKey=new\n"},
        {"creates a missing file", nullptr, "B", "Key", "[B]\nKey=new\n"},
        {"keeps CRLF", "[A]\r\nX=1\r\n\r\n[B]\r\n", "A", "Key",
         "[A]\r\nX=1\r\nKey=new\r\n\r\n[B]\r\n"},
        {"keeps bytes that are not UTF-8", "[A]\nName=caf\xE9\n", "A", "Key",
         "[A]\nName=caf\xE9\nKey=new\n"},
        {"keeps a byte order mark", "\xEF\xBB\xBF[A]\nX=1\n", "A", "Key",
         "\xEF\xBB\xBF[A]\nX=1\nKey=new\n"},
    };
    // The file is removed first so that the nullptr case really starts without a file, whatever
    // the previous case left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        if (c.before)
            write(c.before);
        ini.writeString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                        QStringLiteral("new"));
        const QByteArray after(c.after);
        // A file that already had a line end keeps its style, so its expected bytes are compared
        // as written; only a file created from nothing uses the system line end through native().
        EXPECT_EQ(content(),
                  c.before && QByteArray(c.before).contains('\n') ? after : native(after));
        // Reading back checks that the placed line is also the one the reader finds first.
        EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), {}),
                  QStringLiteral("new"));
    }
}

// Integers are written in decimal and booleans as 1 or 0. Text is encoded with the local 8-bit
// encoding, which is why the expectation uses toLocal8Bit. With no file, the first write creates
// [N] and later keys follow in call order.
TEST_F(IniFileTest, WritesIntegersBooleansAndTextThatReadBack) {
    ini.writeInteger(QStringLiteral("N"), QStringLiteral("Negative"), -5);
    ini.writeInteger(QStringLiteral("N"), QStringLiteral("Big"), INT_MAX);
    ini.writeBool(QStringLiteral("N"), QStringLiteral("On"), true);
    ini.writeBool(QStringLiteral("N"), QStringLiteral("Off"), false);
    ini.writeString(QStringLiteral("N"), QStringLiteral("Town"), QStringLiteral("Z\u00fcrich"));
    EXPECT_EQ(content(), native("[N]\nNegative=-5\nBig=2147483647\nOn=1\nOff=0\nTown=" +
                                QStringLiteral("Z\u00fcrich").toLocal8Bit() + "\n"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("N"), QStringLiteral("Negative"), 0), -5);
    EXPECT_EQ(ini.readString(QStringLiteral("N"), QStringLiteral("Town"), {}),
              QStringLiteral("Z\u00fcrich"));
}

// Each kind of write is run once, and afterwards the folder must hold only Test.ini. The Hidden
// flag makes a leftover file whose name starts with a dot show up as well.
TEST_F(IniFileTest, WritesLeaveNoTemporaryFileBehind) {
    write("[A]\nX=1\n");
    ini.writeString(QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("2"));
    ini.writeString(QStringLiteral("B"), QStringLiteral("Y"), QStringLiteral("3"));
    ini.replaceSection(QStringLiteral("B"), {{QStringLiteral("Z"), QStringLiteral("4")}});
    ini.eraseSection(QStringLiteral("A"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Test.ini")});
}

// The target folder does not exist, so every write method must throw EngineError with the path in
// its message, and none may create the folder.
TEST_F(IniFileTest, FailedWriteRaisesUnableToWrite) {
    const QString file = tmp.file(QStringLiteral("NoSuchFolder/Test.ini"));
    IniFile missingFolder(file);
    // FAIL() only runs when the write returned normally; it ends the lambda as a test failure.
    const auto expectFailure = [&](auto&& write) {
        try {
            write();
            FAIL() << "no error raised";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + file);
        }
    };
    expectFailure([&] {
        missingFolder.writeString(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("v"));
    });
    expectFailure([&] { missingFolder.writeInteger(QStringLiteral("A"), QStringLiteral("K"), 1); });
    expectFailure([&] { missingFolder.writeBool(QStringLiteral("A"), QStringLiteral("K"), true); });
    expectFailure([&] { missingFolder.replaceSection(QStringLiteral("A"), {}); });
    EXPECT_FALSE(QFile::exists(tmp.file(QStringLiteral("NoSuchFolder"))));
}

TEST_F(IniFileTest, UnreadableFileIsNotReplaced) {
    write("[A]\nX=1\n");
    // Read permission is taken away so that writeString cannot load the current text.
    QFile::setPermissions(path(), QFile::WriteOwner);
    QFile probe(path());
    // A user who can still open the file, such as root, cannot exercise this, so permissions are
    // restored before skipping.
    if (probe.open(QIODevice::ReadOnly)) {
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
        GTEST_SKIP() << "this user reads files regardless of their permissions";
    }
    // The write must throw instead of writing a file without the unreadable content; permissions
    // are restored before content() so the check can read the file.
    EXPECT_THROW(ini.writeString(QStringLiteral("B"), QStringLiteral("Y"), QStringLiteral("2")),
                 EngineError);
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(content(), QByteArray("[A]\nX=1\n"));
}

// Keys holding '=' or a line break, starting with '[' or ';', or made only of spaces are refused.
// So are values holding CR or LF, and section names that are empty or hold ']' or a line break.
// Each case must throw from both writeString and replaceSection, and the file must stay byte for
// byte the same.
TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldBreakTheFile) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"A", "user=admin", "v"}, {"A", "user\nX", "v"}, {"A", "[B]", "v"},
        {"A", ";note", "v"},      {"A", "  ", "v"},      {"A", "K", "line\nNext=1"},
        {"A", "K", "line\r"},     {"A]", "K", "v"},      {"", "K", "v"},
        {"A\n[B", "K", "v"},
    };
    const QByteArray before("[A]\nK=old\n");
    write(before);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "|" + c.key + "|" + c.value);
        const QString section = QString::fromUtf8(c.section);
        const QString key = QString::fromUtf8(c.key);
        const QString value = QString::fromUtf8(c.value);
        EXPECT_THROW(ini.writeString(section, key, value), EngineError);
        EXPECT_THROW(ini.replaceSection(section, {{key, value}}), EngineError);
        EXPECT_EQ(content(), before);
    }
}

TEST_F(IniFileTest, EraseSectionRemovesEveryCopyAndKeepsTheRest) {
    write("; head\n[Accounts]\nold=1\n; note\n\n[General]\nX=1\n[ACCOUNTS]\nstale=2\n\n[Z]\nY=2\n");
    // Each copy of the section in any case is removed with its keys, comments and trailing blank
    // lines up to the next header. Lines before the first section are kept.
    ini.eraseSection(QStringLiteral("accounts"));
    EXPECT_EQ(content(), QByteArray("; head\n[General]\nX=1\n[Z]\nY=2\n"));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Accounts")));

    // After the erase, writing the key appends a fresh section that reads back alone.
    ini.writeString(QStringLiteral("Accounts"), QStringLiteral("new"), QStringLiteral("v"));
    EXPECT_EQ(ini.readSection(QStringLiteral("Accounts")),
              (IniEntries{{QStringLiteral("new"), QStringLiteral("v")}}));
}

TEST_F(IniFileTest, EraseOfAMissingSectionWritesNothing) {
    ini.eraseSection(QStringLiteral("A"));
    EXPECT_FALSE(tmp.exists(QStringLiteral("Test.ini")));

    // A CRLF file with no final line end must also come back unchanged, so an erase that finds
    // nothing must not rewrite the file.
    const QByteArray before("[B]\r\nX=1");
    write(before);
    ini.eraseSection(QStringLiteral("A"));
    EXPECT_EQ(content(), before);
}

// The section body, comments included, is replaced by the given entries in their order, and the
// blank lines before the next header are kept. Later copies of the section are dropped. Empty
// entries leave only the header, which still counts as an existing section. A missing section is
// appended after a blank line.
TEST_F(IniFileTest, ReplaceSectionSetsExactlyTheGivenEntries) {
    struct Case {
        const char* name;
        const char* before; // nullptr: no file
        IniEntries entries;
        const char* after;
    };
    const IniEntries two = {{QStringLiteral("bob"), QStringLiteral("v1")},
                            {QStringLiteral("alice"), QStringLiteral("v2")}};
    const Case cases[] = {
        {"replaces the body and keeps the spacing",
         "[General]\nX=1\n\n[Accounts]\nold=1\n; note\nother=2\n\n[Z]\nY=2\n", two,
         "[General]\nX=1\n\n[Accounts]\nbob=v1\nalice=v2\n\n[Z]\nY=2\n"},
        {"removes later copies of the section", "[Accounts]\nold=1\n[Z]\n[accounts]\nstale=2\n",
         two, "[Accounts]\nbob=v1\nalice=v2\n[Z]\n"},
        {"empties the section", "[Accounts]\nold=1\n\n[Z]\n", {}, "[Accounts]\n\n[Z]\n"},
        {"appends a missing section", "[General]\nX=1\n", two,
         "[General]\nX=1\n\n[Accounts]\nbob=v1\nalice=v2\n"},
        {"creates a missing file", nullptr, two, "[Accounts]\nbob=v1\nalice=v2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        if (c.before)
            write(c.before);
        ini.replaceSection(QStringLiteral("Accounts"), c.entries);
        // Unlike the writeString test, this compares on c.before alone, because every file given
        // here has line ends.
        EXPECT_EQ(content(), c.before ? QByteArray(c.after) : native(c.after));
        EXPECT_EQ(ini.readSection(QStringLiteral("Accounts")), c.entries);
        EXPECT_TRUE(ini.sectionExists(QStringLiteral("Accounts")));
    }
}

} // namespace
