/*
 * Checks how the monitor handles message files dropped into a folder. MessageValue picks the value
 * of the first Message line. ProcessMessages handles each Message-*.txt file of one tick: it
 * renames a site or reports an exit, and deletes the file. DeleteStaleMessages clears such files
 * without reading them. Each test builds a temporary folder holding a Monitor.ini with four site
 * names, and writes message files into its Messages subfolder. It then passes both paths to
 * ProcessMessages with a SiteNames object preset by SetOldNames, so a re-read site shows by its
 * name changing from "old".
 */
#include "monitor/MessageFiles.h"
#include "TempFolder.h"
#include "core/EngineError.h"
#include "monitor/SiteNames.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// A Change message for site N is expected to change that site's name from "old" to the Name under
// [SiteN]. For example, Change[Site3, Name] gives "Garden".
const QByteArray MonitorIni = "[Site1]\r\nName=Gate\r\n"
                              "[Site2]\r\nName=Entrance\r\n"
                              "[Site3]\r\nName=Garden\r\n"
                              "[Site4]\r\nName=Yard\r\n";

// Site names before any message: every site renamed since, so a re-read shows.
void SetOldNames(SiteNames& sites) {
    // Starts at 1 because setting site 0 has no effect (see OnlySitesOneToFourCanBeNamed), so it
    // keeps "Unknown".
    for (int site = 1; site < SiteNames::Count; ++site)
        sites.setName(site, QStringLiteral("old"));
}

} // namespace

// The key is matched without regard to case or surrounding blanks. The value is kept exactly,
// blanks included, apart from a trailing carriage return. Only the first '=' splits, so "a=b"
// survives. A line must be exactly Message plus '=': "Message" alone and "Messages=" do not count,
// and no match gives "".
TEST(MessageValueTest, FirstMessageLineCountsWithItsValueAsWritten) {
    const struct {
        QStringList lines;
        QString value;
    } cases[] = {
        {{"Message=Exit"}, "Exit"},
        {{"MESSAGE=Exit"}, "Exit"},
        {{"  message\t= Exit "}, " Exit "},
        {{"Other=1", "Message=a=b\r", "Message=second"}, "a=b"},
        {{"Message=Change[Site2, Name]\r"}, "Change[Site2, Name]"},
        {{"Message", "Messages=Exit", "Exit"}, ""},
        {{"Message="}, ""},
        {{}, ""},
    };
    // The failure text joins the case's lines with '|' so a failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(MessageValue(c.lines), c.value) << c.lines.join(u'|').toStdString();
}

// The key is case-insensitive, but the Change text must match exactly: lowercase or a missing
// blank is ignored, and so are Site5 and Site0. Exit is also exact: unlike MessageValue's result,
// " Exit" and "exit" do nothing. Every file is deleted whatever it holds, even an empty one.
TEST(MessageFilesTest, EachMessageHasItsEffectAndIsDeleted) {
    const struct {
        QByteArray content;
        int renamedSite; // 0: none
        bool exit;
    } cases[] = {
        {"Message=Change[Site2, Name]\r\n", 2, false},
        {"Sender=Monitor\r\nmessage=Change[Site4, Name]\r\n", 4, false},
        {"Message=change[site2, name]\r\n", 0, false},
        {"Message=Change[Site2,Name]\r\n", 0, false},
        {"Message=Change[Site5, Name]\r\n", 0, false},
        {"Message=Change[Site0, Name]\r\n", 0, false},
        {"MESSAGE=Exit\r\n", 0, true},
        {"Message=Exit", 0, true},
        {"\xEF\xBB\xBFMessage=Exit\r\n", 0, true},
        {"Message=exit\r\n", 0, false},
        {"Message= Exit\r\n", 0, false},
        {"Text=Exit\r\n", 0, false},
        {"", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        TempFolder folder;
        folder.write("Monitor.ini", MonitorIni);
        folder.write("Messages/Message-1.txt", c.content);
        SiteNames sites;
        SetOldNames(sites);

        // The first argument is the messages folder, the second the folder holding Monitor.ini.
        // The result is true only when an Exit message was read.
        EXPECT_EQ(ProcessMessages(folder.file("Messages/"), folder.path(), sites), c.exit);

        // Deleted even when the content was ignored.
        EXPECT_FALSE(folder.exists("Messages/Message-1.txt"));
        const QString expected[] = {"Unknown", "Gate", "Entrance", "Garden", "Yard"};
        for (int site = 0; site < SiteNames::Count; ++site) {
            // Site 0 is untouched, so it stays "Unknown". Only the named site is re-read from the
            // ini; every other site keeps "old", which shows that a Change does not reload all
            // names.
            const QString want = site == 0 || site == c.renamedSite ? expected[site] : "old";
            EXPECT_EQ(sites.name(site), want) << "site " << site;
        }
    }
}

// Message-a's Exit comes first, yet Message-b's change is still applied in the same call.
// Notes.txt does not match Message-*.txt, so it is neither read nor deleted.
TEST(MessageFilesTest, AllFilesOfOneTickAreAppliedBeforeTheExit) {
    TempFolder folder;
    folder.write("Monitor.ini", MonitorIni);
    folder.write("Messages/Message-a.txt", "Message=Exit\r\n");
    folder.write("Messages/Message-b.txt", "Message=Change[Site1, Name]\r\n");
    folder.write("Messages/Notes.txt", "Message=Exit\r\n");
    SiteNames sites;
    SetOldNames(sites);

    EXPECT_TRUE(ProcessMessages(folder.file("Messages/"), folder.path(), sites));

    EXPECT_EQ(sites.name(1), QStringLiteral("Gate"));
    EXPECT_FALSE(folder.exists("Messages/Message-a.txt"));
    EXPECT_FALSE(folder.exists("Messages/Message-b.txt"));
    EXPECT_TRUE(folder.exists("Messages/Notes.txt"));
}

// A folder that does not exist and a folder with no message files both give false. Removing stale
// messages from a missing folder must not throw.
TEST(MessageFilesTest, MissingOrEmptyFolderDoesNothing) {
    TempFolder folder;
    SiteNames sites;
    EXPECT_FALSE(ProcessMessages(folder.file("NoSuchFolder/"), folder.path(), sites));
    EXPECT_FALSE(ProcessMessages(folder.path(), folder.path(), sites));
    EXPECT_NO_THROW(DeleteStaleMessages(folder.file("NoSuchFolder/")));
}

#ifdef Q_OS_LINUX
// Files go in name order. Message-1 is read and deleted. Message-2 fails, which raises an
// EngineError naming it and ends the tick before Message-3. In the next tick, after the link is
// removed, Message-3 applies. The result is false because Message-1's Exit was used up in the
// failed tick.
TEST(MessageFilesTest, UnreadableFileStopsTheTickAndStaysForTheNext) {
    TempFolder folder;
    folder.write("Monitor.ini", MonitorIni);
    folder.write("Messages/Message-1.txt", "Message=Exit\r\n");
    folder.write("Messages/Message-3.txt", "Message=Change[Site3, Name]\r\n");
    // Opens as a regular file but every read fails, whoever runs the test.
    ASSERT_TRUE(QFile::link("/proc/self/mem", folder.file("Messages/Message-2.txt")));
    SiteNames sites;
    SetOldNames(sites);

    try {
        ProcessMessages(folder.file("Messages/"), folder.path(), sites);
        FAIL() << "no error raised";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Message-2.txt")))
            << e.message().toStdString();
    }
    EXPECT_FALSE(folder.exists("Messages/Message-1.txt"));
    // Checked with isSymLink because the link itself, not its target, must still be there.
    EXPECT_TRUE(QFileInfo(folder.file("Messages/Message-2.txt")).isSymLink());
    EXPECT_TRUE(folder.exists("Messages/Message-3.txt"));
    EXPECT_EQ(sites.name(3), QStringLiteral("old"));

    ASSERT_TRUE(QFile::remove(folder.file("Messages/Message-2.txt")));
    EXPECT_FALSE(ProcessMessages(folder.file("Messages/"), folder.path(), sites));
    EXPECT_EQ(sites.name(3), QStringLiteral("Garden"));
    EXPECT_FALSE(folder.exists("Messages/Message-3.txt"));
}
#endif

#ifdef Q_OS_UNIX
// A folder and a named pipe carry message-like names but are left in place unread. Only the
// regular Message-2 is processed, so its Exit makes the result true. No Monitor.ini is needed
// since no site is renamed.
TEST(MessageFilesTest, OnlyRegularFilesAreMessages) {
    TempFolder folder;
    folder.write("Messages/Message-2.txt", "Message=Exit\r\n");
    ASSERT_TRUE(QDir().mkpath(folder.file("Messages/Message-1.txt")));
    // Opening a pipe for reading would block the tick until someone writes to it.
    ASSERT_EQ(mkfifo(folder.file("Messages/Message-0.txt").toLocal8Bit().constData(), 0600), 0);
    SiteNames sites;

    EXPECT_TRUE(ProcessMessages(folder.file("Messages/"), folder.path(), sites));
    EXPECT_FALSE(folder.exists("Messages/Message-2.txt"));
    EXPECT_TRUE(QFileInfo(folder.file("Messages/Message-1.txt")).isDir());
    EXPECT_TRUE(folder.exists("Messages/Message-0.txt"));
}
#endif

// Any Message-*.txt goes, even with an empty or non-numeric middle. Message.txt, a .bak suffix and
// Notes.txt stay. The later ProcessMessages returns false because the deleted Exit files were
// never read.
TEST(MessageFilesTest, StaleMessagesAreDeletedUnread) {
    TempFolder folder;
    folder.write("Monitor.ini", MonitorIni);
    for (const char* name : {"Message-1.txt", "Message-.txt", "Message-exit.txt"})
        folder.write(QStringLiteral("Messages/%1").arg(name), "Message=Exit\r\n");
    for (const char* name : {"Message.txt", "Message-1.txt.bak", "Notes.txt"})
        folder.write(QStringLiteral("Messages/%1").arg(name), "Message=Exit\r\n");

    DeleteStaleMessages(folder.file("Messages/"));

    EXPECT_EQ(QDir(folder.file("Messages/")).entryList(QDir::Files, QDir::Name),
              QStringList({"Message-1.txt.bak", "Message.txt", "Notes.txt"}));
    SiteNames sites;
    EXPECT_FALSE(ProcessMessages(folder.file("Messages/"), folder.path(), sites));
}

// readAll overwrites every site 1 to 4. A missing section or Name key gives an empty name rather
// than keeping "old". A folder without Monitor.ini empties them all, while site 0 stays "Unknown".
TEST(SiteNamesTest, MissingSectionsAndKeysGiveEmptyNames) {
    TempFolder folder;
    folder.write("Monitor.ini", "[Site1]\r\nName=Gate\r\n"
                                "[Site3]\r\nCamera=2\r\n"
                                "[Site4]\r\nName=Yard\r\n");
    SiteNames sites;
    SetOldNames(sites);

    sites.readAll(folder.path());

    EXPECT_EQ(sites.name(0), QStringLiteral("Unknown"));
    EXPECT_EQ(sites.name(1), QStringLiteral("Gate"));
    EXPECT_EQ(sites.name(2), QString());
    EXPECT_EQ(sites.name(3), QString());
    EXPECT_EQ(sites.name(4), QStringLiteral("Yard"));

    TempFolder empty;
    sites.readAll(empty.path());
    for (int site = 1; site < SiteNames::Count; ++site)
        EXPECT_EQ(sites.name(site), QString()) << "site " << site;
    EXPECT_EQ(sites.name(0), QStringLiteral("Unknown"));
}

// Indices outside 1 to 4 are ignored by setName and reread, even when the ini has [Site5] and
// [Site0]. name() of an out-of-range index gives an empty string.
TEST(SiteNamesTest, OnlySitesOneToFourCanBeNamed) {
    SiteNames sites;
    for (int site : {-1, 0, 5})
        sites.setName(site, QStringLiteral("Lobby"));
    EXPECT_EQ(sites.name(0), QStringLiteral("Unknown"));
    EXPECT_EQ(sites.name(-1), QString());
    EXPECT_EQ(sites.name(5), QString());

    TempFolder folder;
    folder.write("Monitor.ini", "[Site5]\r\nName=Lobby\r\n[Site0]\r\nName=Lobby\r\n");
    sites.reread(5, folder.path());
    sites.reread(0, folder.path());
    EXPECT_EQ(sites.name(0), QStringLiteral("Unknown"));
    EXPECT_EQ(sites.name(5), QString());
}
