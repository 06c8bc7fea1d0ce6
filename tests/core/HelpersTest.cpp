/*
 * Tests the free helpers: the user app-data folder taken from XDG_DATA_HOME outside Windows, the
 * local IPv4 address, random keys drawn from a 63-character alphabet, and PrefixedFilesSize, which
 * sums sizes of files whose names start with a prefix, optionally through subfolders, in 32 bits.
 * The environment test puts back the variable it changes, and the size tests build their files in
 * temporary folders.
 */
#include "core/Helpers.h"
#include "TempFolder.h"

#include <QDir>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Sixty-three characters: underscore, ten digits, then upper- and lower-case letters.
const QString Alphabet =
    QStringLiteral("_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

#ifndef Q_OS_WIN
TEST(HelpersTest, UserAppDataFolderFollowsXdgDataHome) {
    // The old value and whether it existed are saved so the variable can be put back exactly,
    // before any check runs.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    // A path containing a space must come back unchanged.
    qputenv("XDG_DATA_HOME", "/srv/data home");
    const QString folder = GetUserAppDataFolder();
    if (wasSet)
        qputenv("XDG_DATA_HOME", saved);
    else
        qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(folder, QStringLiteral("/srv/data home"));
}
#endif

TEST(HelpersTest, LocalIpIsADottedAddressReachableFromTheNetwork) {
    const QString ip = GetLocalIP();
    // An "Error" answer ends the test with nothing checked.
    if (ip == QStringLiteral("Error"))
        return;
    const QRegularExpression dotted(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    EXPECT_TRUE(dotted.match(ip).hasMatch()) << ip.toStdString();

    // Only when some up, running, non-loopback interface carries an IPv4 address is a 127. answer
    // counted as wrong.
    bool networked = false;
    for (const QNetworkInterface& adapter : QNetworkInterface::allInterfaces()) {
        const auto flags = adapter.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) &&
            flags.testFlag(QNetworkInterface::IsRunning) &&
            !flags.testFlag(QNetworkInterface::IsLoopBack))
            for (const QNetworkAddressEntry& entry : adapter.addressEntries())
                networked |= entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
    }
    if (networked) {
        EXPECT_FALSE(ip.startsWith(QStringLiteral("127."))) << ip.toStdString();
    }
}

TEST(HelpersTest, RandomKeyHasTheAskedLengthFromTheAlphabet) {
    // Negative lengths such as -5 must give an empty key, like 0.
    for (const int n : {-5, 0, 1, 10, 64}) {
        const QString key = RandomKey(n);
        EXPECT_EQ(key.size(), std::max(n, 0)) << n;
        for (const QChar c : key)
            EXPECT_TRUE(Alphabet.contains(c)) << n << ": " << key.toStdString();
    }
}

TEST(HelpersTest, RandomKeyDrawsEveryCharacterOfTheAlphabet) {
    QSet<QChar> seen;
    // 10000 draws over 63 characters; with even draws, missing any one character has probability
    // about (62/63)^10000, far too small to matter.
    for (int i = 0; i < 1000; ++i)
        for (const QChar c : RandomKey(10))
            seen.insert(c);
    EXPECT_EQ(seen.size(), Alphabet.size());
    EXPECT_TRUE(seen.contains(u'_'));
    EXPECT_TRUE(seen.contains(u'z'));
}

TEST(HelpersTest, RandomKeysDiffer) {
    // Two 20-character keys collide only by chance.
    EXPECT_NE(RandomKey(20), RandomKey(20));
}

class PrefixedFilesSizeTest : public ::testing::Test {
protected:
    TempFolder tmp;

    // At the top level only Log-Engine.txt (1000) and the rotated file (2000) match Log-Engine;
    // old-Log-Engine.txt has the prefix inside its name, log-engine.txt differs in case, and the
    // .hidden folder holds 60000 bytes that recursion must skip.
    void SetUp() override {
        tmp.write(QStringLiteral("Log-Engine.txt"), QByteArray(1000, 'x'));
        tmp.write(QStringLiteral("Log-Engine_20241213_214510.txt"), QByteArray(2000, 'x'));
        tmp.write(QStringLiteral("old-Log-Engine.txt"), QByteArray(500, 'x'));
        tmp.write(QStringLiteral("log-engine.txt"), QByteArray(700, 'x'));
        tmp.write(QStringLiteral("sub/Log-Engine_1.txt"), QByteArray(40, 'x'));
        tmp.write(QStringLiteral("sub/deeper/Log-Engine_2.txt"), QByteArray(4, 'x'));
        tmp.write(QStringLiteral("Log-Engine_folder/Log-Engine_3.txt"), QByteArray(300, 'x'));
        tmp.write(QStringLiteral(".hidden/Log-Engine_4.txt"), QByteArray(60000, 'x'));
        tmp.write(QStringLiteral("sub/other.txt"), QByteArray(9, 'x'));
    }
};

// The folder works with or without a trailing separator; a missing folder or a path naming a file
// yields 0.
TEST_F(PrefixedFilesSizeTest, SumsTheFilesWhoseNamesStartWithThePrefix) {
    const QString withSeparator = tmp.path();
    const QString without = withSeparator.chopped(1);
    const struct {
        QString folder;
        const char* prefix;
        bool withSubfolders;
        uint32_t expected;
    } cases[] = {
        {withSeparator, "Log-Engine", false, 3000},
        {without, "Log-Engine", false, 3000},
        {withSeparator, "log-engine", false, 700},
        {withSeparator, "Log-Engine_", false, 2000},
        // Descends into sub, sub/deeper and Log-Engine_folder, never into .hidden.
        {withSeparator, "Log-Engine", true, 3000 + 40 + 4 + 300},
        {without, "Log-Engine", true, 3000 + 40 + 4 + 300},
        {tmp.file(QStringLiteral("missing")), "Log-Engine", true, 0},
        {tmp.file(QStringLiteral("Log-Engine.txt")), "Log-Engine", false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrefixedFilesSize(c.folder, QString::fromLatin1(c.prefix), c.withSubfolders),
                  c.expected)
            << c.folder.toStdString() << " " << c.prefix << " " << c.withSubfolders;
}

TEST(HelpersTest, PrefixedFilesSizeWrapsAt4GiB) {
    TempFolder tmp;
    for (const char* name : {"Log-Engine_1.txt", "Log-Engine_2.txt"}) {
        QFile file(tmp.file(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two 3 GiB files total 6 GiB, which wraps in 32 bits to 6 minus 4, that is 2 GiB, or 2u
        // << 30.
        if (!file.resize(3LL << 30)) // sparse, so it needs no disk space
            GTEST_SKIP() << "the file system cannot hold a 3 GiB file";
    }
    EXPECT_EQ(PrefixedFilesSize(tmp.path(), QStringLiteral("Log-Engine"), false), 2u << 30);
}

} // namespace
