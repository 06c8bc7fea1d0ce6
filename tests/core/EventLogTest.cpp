/*
 * Checks EventLog against temporary folders: the locale-formatted line time, opening and
 * appending, level labels, the capped in-memory view, write failures, size-based rotation with its
 * naming and trimming, and the free helpers DeleteOldestLog, DosDateTime and LogSortKey. Each log
 * is built with a clock callback and a locale; the fixture's log reads its clock from the now
 * member and writes into tmp, while table-driven tests build a fresh log and folder per case so
 * nothing carries over. Every file line ends in CR LF and has the form time, " > ", label, text. A
 * log must be opened on a folder before WriteLog, and writing after close raises.
 */
#include "core/EventLog.h"
#include "TempFolder.h"
#include "core/EngineError.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A single fixed moment for every clock, so line times and rotated file names are predictable.
const QDateTime Now(QDate(2024, 12, 13), QTime(21, 45, 10));
// Rotation threshold in bytes: a write that leaves the file at this size or more rotates it, one
// byte less does not.
constexpr qint64 RotateSize = 2097280;

class EventLogTest : public ::testing::Test {
protected:
    // Read by the fixture log's clock lambda through this, so the time could be moved between
    // writes.
    QDateTime now = Now;
    TempFolder tmp;
    EventLog log{[this] { return now; }, QLocale(QLocale::German, QLocale::Germany)};

    // Splits the file on CR LF and drops the empty piece after the final terminator: a CR LF b CR
    // LF gives a, b and an empty piece, then just a, b; an empty file gives an empty list.
    QStringList fileLines(const QString& name = QStringLiteral("Log-Engine.txt")) const {
        QStringList lines = QString::fromLocal8Bit(tmp.read(name)).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // The underscore in the pattern keeps the live Log-Engine.txt out of the list.
    QStringList rotatedFiles() const {
        return QDir(tmp.path())
            .entryList({QStringLiteral("Log-Engine_*")}, QDir::Files, QDir::Name);
    }
};

// Date order and hour style come from the locale, as the United States case shows with a 12-hour
// clock and no leading zero.
TEST_F(EventLogTest, LineTimeUsesTheLocaleWithAFourDigitYearAndNoTimeZone) {
    const struct {
        QLocale locale;
        const char* expected;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "13.12.2024 21:45:10"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "12/13/2024 9:45:10 PM"},
        {QLocale(QLocale::Chinese, QLocale::China), "2024/12/13 21:45:10"},
    };
    for (const auto& c : cases) {
        // The locale is fixed when a log is constructed, so each case needs its own instance.
        const EventLog localised([] { return Now; }, c.locale);
        EXPECT_EQ(localised.lineTime(Now), QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST_F(EventLogTest, OpenCreatesMissingFoldersAndAppendsToAnExistingFile) {
    // Three missing levels below tmp; the trailing separator lets the file name be appended
    // directly.
    const QString nested = tmp.file(QStringLiteral("a/b/Logs/"));
    log.open(nested, 100);
    log.WriteLog(LogLog, QStringLiteral("first"));
    log.close();

    // Reopening the same folder appends after the first line instead of truncating.
    log.open(nested, 100);
    log.WriteLog(LogLog, QStringLiteral("second"));
    log.close();

    QFile file(nested + QStringLiteral("Log-Engine.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("13.12.2024 21:45:10 > LOG: first\r\n"
                                         "13.12.2024 21:45:10 > LOG: second\r\n"));
}

TEST_F(EventLogTest, OpenRaisesNamingTheFileWhenTheFolderCannotBeMade) {
    // A plain file named blocker makes creating blocker/Logs impossible.
    tmp.write(QStringLiteral("blocker"), "a file where the folder should be");
    try {
        log.open(tmp.file(QStringLiteral("blocker/Logs/")), 100);
        FAIL() << "open succeeded";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Log-Engine.txt"))) << e.what();
    }
    // A failed open leaves the log closed rather than half open.
    EXPECT_FALSE(log.isOpen());
}

TEST_F(EventLogTest, LevelsGiveTheirLabelsAndSysNeedsTheAdminView) {
    const struct {
        int level;
        bool adminView;
        const char* expected; // nullptr: nothing written
    } cases[] = {
        {LogSys, false, nullptr},
        {LogSys, true, "13.12.2024 21:45:10 > SYS: text"},
        {LogErr, false, "13.12.2024 21:45:10 > ERR: text"},
        {LogLog, false, "13.12.2024 21:45:10 > LOG: text"},
        {LogLog, true, "13.12.2024 21:45:10 > LOG: text"},
    };
    for (const auto& c : cases) {
        // A new folder and log per case so earlier lines cannot leak into the view, the signal or
        // the file.
        TempFolder folder;
        EventLog fresh([] { return Now; }, QLocale(QLocale::German, QLocale::Germany));
        QStringList signalled;
        QObject::connect(&fresh, &EventLog::lineWritten,
                         [&](const QString& line) { signalled << line; });
        fresh.setAdminView(c.adminView);
        fresh.open(folder.path(), 100);
        fresh.WriteLog(c.level, QStringLiteral("text"));
        fresh.close();

        // A null expected string means the view and the signal stay empty and the file reads back
        // empty; otherwise all three hold the one line, the file with CR LF added.
        const QStringList expected =
            c.expected ? QStringList{QString::fromLatin1(c.expected)} : QStringList{};
        const QByteArray file = c.expected ? QByteArray(c.expected) + "\r\n" : QByteArray();
        SCOPED_TRACE(testing::Message() << "level " << c.level << " admin " << c.adminView);
        EXPECT_EQ(fresh.view(), expected);
        EXPECT_EQ(signalled, expected);
        EXPECT_EQ(folder.read(QStringLiteral("Log-Engine.txt")), file);
    }
}

TEST_F(EventLogTest, AnEmptyTextEndsTheLineInColonBlank) {
    log.open(tmp.path(), 100);
    // A null text still produces the label with its trailing blank.
    log.WriteLog(LogLog, QString());
    EXPECT_EQ(tmp.read(QStringLiteral("Log-Engine.txt")),
              QByteArray("13.12.2024 21:45:10 > LOG: \r\n"));
}

TEST_F(EventLogTest, TheViewKeepsTheLast201LinesAndTheFileKeepsAll) {
    log.open(tmp.path(), 100);
    for (int i = 1; i <= 300; ++i)
        log.WriteLog(LogLog, QString::number(i));

    ASSERT_EQ(log.view().size(), 201);
    EXPECT_TRUE(log.view().first().endsWith(QStringLiteral("LOG: 100")));
    EXPECT_TRUE(log.view().last().endsWith(QStringLiteral("LOG: 300")));
    const QStringList lines = fileLines();
    ASSERT_EQ(lines.size(), 300);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("LOG: 1")));
}

TEST_F(EventLogTest, ClearViewEmptiesTheViewButNotTheFile) {
    int cleared = 0;
    QObject::connect(&log, &EventLog::viewCleared, [&] { ++cleared; });
    log.open(tmp.path(), 100);
    log.WriteLog(LogLog, QStringLiteral("kept in the file"));
    // clearView empties the view and emits viewCleared once; the line already in the file stays.
    log.clearView();

    EXPECT_TRUE(log.view().isEmpty());
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(fileLines().size(), 1);
}

TEST_F(EventLogTest, AFailedWriteRaisesNamingTheFile) {
    log.open(tmp.path(), 100);
    // Closing before writing leaves no file to write to, so WriteLog must throw an EngineError
    // naming the file.
    log.close();
    try {
        log.WriteLog(LogErr, QStringLiteral("nowhere to go"));
        FAIL() << "the write succeeded";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Log-Engine.txt"))) << e.what();
    }
}

TEST_F(EventLogTest, RotatesOnceTheFileReachesTheRotationSize) {
    // This line is 33 bytes including CR LF; the live file is pre-filled with sizeAfterLine minus
    // 33 bytes of x so that writing it lands exactly on sizeAfterLine.
    const QByteArray line = "13.12.2024 21:45:10 > LOG: fill\r\n";
    const QString rotatedName = QStringLiteral("Log-Engine_20241213_214510.txt");
    // One byte below the threshold and exactly on it, pinning the comparison as at-or-above.
    for (const qint64 sizeAfterLine : {RotateSize - 1, RotateSize}) {
        SCOPED_TRACE(sizeAfterLine);
        const bool rotates = sizeAfterLine >= RotateSize;
        TempFolder folder;
        EventLog fresh([] { return Now; }, QLocale(QLocale::German, QLocale::Germany));
        folder.write(QStringLiteral("Log-Engine.txt"),
                     QByteArray(sizeAfterLine - line.size(), 'x'));
        fresh.open(folder.path(), 100);
        fresh.WriteLog(LogLog, QStringLiteral("fill"));

        const QByteArray current = folder.read(QStringLiteral("Log-Engine.txt"));
        if (!rotates) {
            EXPECT_FALSE(folder.exists(rotatedName));
            EXPECT_EQ(current.size(), sizeAfterLine);
            EXPECT_TRUE(current.endsWith(line));
            continue;
        }
        // On rotation the whole file, including the line that reached the threshold, moves to the
        // timestamped name and the live file starts empty.
        const QByteArray rotated = folder.read(rotatedName);
        EXPECT_EQ(rotated.size(), sizeAfterLine);
        EXPECT_TRUE(rotated.endsWith(line));
        EXPECT_TRUE(current.isEmpty());

        // The next line starts the new live file and leaves the rotated file untouched.
        fresh.WriteLog(LogLog, QStringLiteral("next"));
        EXPECT_EQ(folder.read(QStringLiteral("Log-Engine.txt")),
                  QByteArray("13.12.2024 21:45:10 > LOG: next\r\n"));
        EXPECT_EQ(folder.read(rotatedName), rotated);
    }
}

TEST_F(EventLogTest, ThreadLinesNeverRotateButTheNextLogLineDoes) {
    // Pre-filled exactly at the threshold, so any LOG line written now rotates.
    tmp.write(QStringLiteral("Log-Engine.txt"), QByteArray(RotateSize, 'x'));
    log.open(tmp.path(), 100);
    // The thread line appears in the view with the THR label but triggers no rotation.
    log.writeThreadLine(QStringLiteral("from a server thread"));
    EXPECT_EQ(log.view().last(), QStringLiteral("13.12.2024 21:45:10 > THR: from a server thread"));
    EXPECT_TRUE(rotatedFiles().isEmpty());

    // This LOG line is written first and then rotated, so it ends the rotated file and the live
    // file is empty afterwards.
    log.WriteLog(LogLog, QStringLiteral("rotates"));
    log.close();
    ASSERT_EQ(rotatedFiles(), QStringList{QStringLiteral("Log-Engine_20241213_214510.txt")});
    const QStringList rotated = fileLines(rotatedFiles().first());
    EXPECT_TRUE(rotated.last().endsWith(QStringLiteral("LOG: rotates")));
    EXPECT_TRUE(tmp.read(QStringLiteral("Log-Engine.txt")).isEmpty());
}

TEST_F(EventLogTest, ARotatedNameInUseFallsBackToANumberedName) {
    // The timestamped name is already taken, so the rotation must pick the _1 name and leave the
    // earlier file as it was.
    tmp.write(QStringLiteral("Log-Engine_20241213_214510.txt"), "an earlier rotation\r\n");
    tmp.write(QStringLiteral("Log-Engine.txt"), QByteArray(RotateSize, 'x'));
    log.open(tmp.path(), 100);
    log.WriteLog(LogLog, QStringLiteral("last before rotation"));
    log.WriteLog(LogLog, QStringLiteral("first after rotation"));
    log.close();

    EXPECT_EQ(tmp.read(QStringLiteral("Log-Engine_20241213_214510.txt")),
              QByteArray("an earlier rotation\r\n"));
    EXPECT_TRUE(tmp.read(QStringLiteral("Log-Engine_20241213_214510_1.txt"))
                    .endsWith("LOG: last before rotation\r\n"));
    EXPECT_EQ(fileLines(),
              QStringList{QStringLiteral("13.12.2024 21:45:10 > LOG: first after rotation")});
}

TEST_F(EventLogTest, WhenNoRotatedNameIsFreeTheFileKeepsGrowingAndLosesNothing) {
    tmp.write(QStringLiteral("Log-Engine_20241213_214510.txt"), "taken");
    // Suffixes 1 to 99 are taken as well, leaving no name for a rotation.
    for (int i = 1; i < 100; ++i)
        tmp.write(QStringLiteral("Log-Engine_20241213_214510_%1.txt").arg(i), "taken");
    const QByteArray before(RotateSize, 'x');
    tmp.write(QStringLiteral("Log-Engine.txt"), before);
    // A limit of 0 trims on every rotation, so the unchanged count of 100 rotated-looking files
    // also shows no rotation happened.
    log.open(tmp.path(), 0);
    log.WriteLog(LogLog, QStringLiteral("one"));
    log.WriteLog(LogLog, QStringLiteral("two"));
    log.close();

    // Both lines are appended to the oversized live file; nothing is dropped or moved.
    EXPECT_EQ(tmp.read(QStringLiteral("Log-Engine.txt")),
              before + "13.12.2024 21:45:10 > LOG: one\r\n13.12.2024 21:45:10 > LOG: two\r\n");
    EXPECT_EQ(rotatedFiles().size(), 100);
}

TEST_F(EventLogTest, RotationTrimsTheOldestRotatedFileBeyondMaxSizeLogs) {
    const struct {
        int maxSizeLogs;
        bool withOlderFile;
        QStringList remaining;
    } cases[] = {
        // The file just moved aside is the only one, and the oldest.
        {0, false, {}},
        {100, false, {QStringLiteral("Log-Engine_20241213_214510.txt")}},
        // One deletion per rotation: the older file goes, the new one stays.
        {0, true, {QStringLiteral("Log-Engine_20241213_214510.txt")}},
        {100,
         true,
         {QStringLiteral("Log-Engine_20200101_000000.txt"),
          QStringLiteral("Log-Engine_20241213_214510.txt")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxSizeLogs << " older " << c.withOlderFile);
        TempFolder folder;
        if (c.withOlderFile) {
            // The older file is backdated so it sorts before the file produced by the rotation.
            folder.write(QStringLiteral("Log-Engine_20200101_000000.txt"), QByteArray(1000, 'o'));
            QFile older(folder.file(QStringLiteral("Log-Engine_20200101_000000.txt")));
            ASSERT_TRUE(older.open(QIODevice::ReadWrite));
            older.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)),
                              QFileDevice::FileModificationTime);
        }
        folder.write(QStringLiteral("Log-Engine.txt"), QByteArray(RotateSize, 'x'));
        EventLog fresh([] { return Now; }, QLocale(QLocale::German, QLocale::Germany));
        // The first write rotates, the second goes to the new live file, which must hold only that
        // line.
        fresh.open(folder.path(), c.maxSizeLogs);
        fresh.WriteLog(LogLog, QStringLiteral("rotates"));
        fresh.WriteLog(LogLog, QStringLiteral("after"));
        fresh.close();

        EXPECT_EQ(QDir(folder.path())
                      .entryList({QStringLiteral("Log-Engine_*")}, QDir::Files, QDir::Name),
                  c.remaining);
        EXPECT_EQ(folder.read(QStringLiteral("Log-Engine.txt")),
                  QByteArray("13.12.2024 21:45:10 > LOG: after\r\n"));
    }
}

// The ranking works on DOS timestamps, which store seconds in two-second steps: 10:00:00 and
// 10:00:01 become the same stamp, so the size of 200 beats 3000 in that case.
TEST_F(EventLogTest, DeleteOldestLogOrdersByTimeThenSizeThenName) {
    const QDateTime older(QDate(2024, 1, 1), QTime(10, 0, 0));
    const QDateTime newer(QDate(2024, 6, 1), QTime(10, 0, 0));
    struct File {
        const char* name;
        qint64 size;
        QDateTime modified;
    };
    const struct {
        const char* what;
        std::vector<File> files;
        const char* deleted; // nullptr: nothing
    } cases[] = {
        {"older first, whatever the size",
         {{"Log-Engine_b.txt", 5000, older}, {"Log-Engine_a.txt", 10, newer}},
         "Log-Engine_b.txt"},
        {"same time: smaller first",
         {{"Log-Engine_a.txt", 3000, older}, {"Log-Engine_b.txt", 200, older}},
         "Log-Engine_b.txt"},
        {"same two-second step counts as the same time",
         {{"Log-Engine_a.txt", 3000, older}, {"Log-Engine_b.txt", 200, older.addSecs(1)}},
         "Log-Engine_b.txt"},
        {"same time and size: by name, ignoring case",
         {{"Log-Engine_b.txt", 200, older}, {"Log-Engine_A.txt", 200, older}},
         "Log-Engine_A.txt"},
        {"a size wider than nine digits still names the right file",
         {{"Log-Engine_big.txt", 1000000000, older}, {"Log-Engine_small.txt", 10, newer}},
         "Log-Engine_big.txt"},
        {"other names are never touched",
         {{"Log-Engine.txt", 10, older},
          {"old-Log-Engine_x.txt", 10, older},
          {"Log-Engine_x.txt", 10, newer}},
         "Log-Engine_x.txt"},
        {"nothing rotated: nothing deleted", {{"Log-Engine.txt", 10, older}}, nullptr},
    };
    // Each case gets its own folder whose files are created with the given size and modification
    // time before DeleteOldestLog removes at most one of them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        QStringList all;
        for (const File& f : c.files) {
            const QString name = QString::fromLatin1(f.name);
            all << name;
            QFile file(folder.file(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(f.size)); // sparse: large sizes cost no disk
            ASSERT_TRUE(file.setFileTime(f.modified, QFileDevice::FileModificationTime));
        }
        // Only names starting Log-Engine_ are candidates; Log-Engine.txt and old-Log-Engine_x.txt
        // stay even when older.
        DeleteOldestLog(folder.path());

        QStringList expected = all;
        if (c.deleted)
            expected.removeOne(QString::fromLatin1(c.deleted));
        // Listing and expectation are both sorted so only the set of surviving names is compared.
        QStringList remaining = QDir(folder.path()).entryList(QDir::Files);
        remaining.sort();
        expected.sort();
        EXPECT_EQ(remaining, expected);
    }
}

TEST_F(EventLogTest, SortKeyAndDosDateTimeKeepTheirFixedLayout) {
    // DosDateTime packs the FAT layout: year minus 1980 from bit 25, month from 21, day from 16,
    // hour from 11, minute from 5 and seconds halved in the low bits, so 10 seconds become 5.
    const quint32 dos = DosDateTime(Now);
    EXPECT_EQ(dos, (44u << 25) | (12u << 21) | (13u << 16) | (21u << 11) | (45u << 5) | 5u);
    // The key is the stamp as eight lower-case hex digits, the size right-aligned to end ten
    // characters later, a space and the name; 598dada5 is the stamp just packed.
    EXPECT_EQ(LogSortKey(dos, 2000, QStringLiteral("Log-Engine_x.txt")),
              QStringLiteral("598dada5      2000 Log-Engine_x.txt"));
    EXPECT_EQ(LogSortKey(0x1a, 7, QStringLiteral("n")), QStringLiteral("0000001a         7 n"));
}

} // namespace
