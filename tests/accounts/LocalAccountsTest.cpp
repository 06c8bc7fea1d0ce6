/*
 * Checks that account passwords are stored as verifiers and accepted only on an exact match, and
 * that the LocalAccounts list loads, seeds, saves and changes as the ini file and later log-ins
 * require, including while several threads log in at once. Each test writes its own Engine.ini in
 * a TempFolder and reads the result back through IniFile or the raw file, so the saved text is
 * checked and not only the list in memory.
 */
#include "accounts/LocalAccounts.h"
#include "TempFolder.h"
#include "accounts/PasswordVerifier.h"
#include "core/IniFile.h"
#include "core/ServiceAccount.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Only the web user and password of the service account are set; every other field keeps its
// default.
ServiceAccount WebAccount(const QString& user, const QString& password) {
    ServiceAccount account;
    account.webUser = user;
    account.webPassword = password;
    return account;
}

// Returns the names in list order, so comparisons check the order as well as the content.
QStringList Names(const QList<LocalAccount>& accounts) {
    QStringList names;
    for (const LocalAccount& account : accounts)
        names.append(account.name);
    return names;
}

QStringList Keys(const IniEntries& entries) {
    QStringList keys;
    for (const auto& entry : entries)
        keys.append(entry.first);
    return keys;
}

} // namespace

// A verifier starts with "$argon2id$", and two verifiers of the same password differ, so a check
// cannot compare stored texts and must hash the given password with the stored salt.
TEST(PasswordVerifierTest, VerifiersAndClearValues) {
    const QString verifier = MakePasswordVerifier(QStringLiteral("pässword"));
    EXPECT_TRUE(verifier.startsWith(QLatin1String("$argon2id$")));
    EXPECT_TRUE(IsPasswordVerifier(verifier));
    EXPECT_NE(MakePasswordVerifier(QStringLiteral("pässword")), verifier) << "salt is random";

    // A stored value that is not a verifier is compared as clear text, exactly, case and length
    // included, while a malformed verifier refuses even its own text.
    const struct {
        QString stored;
        QString given;
        bool accepted;
    } cases[] = {
        {verifier, "pässword", true},
        {verifier, "passwörd", false},
        {verifier, "pässword ", false},
        {verifier, "", false},
        {"clear", "clear", true},
        {"clear", "Clear", false},
        {"clear", "clear2", false},
        {"clear", "clea", false},
        {"$argon2id$broken", "$argon2id$broken", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckPassword(c.stored, c.given), c.accepted)
            << c.stored.toStdString() << " / " << c.given.toStdString();
    }
    // Without the leading '$' a text is no verifier, while an argon2i text with its parameters
    // counts as one.
    EXPECT_FALSE(IsPasswordVerifier(QStringLiteral("argon2id$")));
    EXPECT_TRUE(IsPasswordVerifier(QStringLiteral("$argon2i$v=19$m=4096,t=3,p=1$x$y")));
}

// On a first start the web user is written into [Accounts] as a verifier, but only when both user
// and password are given and the name is valid; "a=b" is refused because of its '='. [General]
// stays untouched in every case.
TEST(LocalAccountsTest, FirstStartSeedsTheWebUserWithAVerifier) {
    const struct {
        const char* engineIni;
        QString user;
        QString password;
        bool seeded;
    } cases[] = {
        {"[General]\r\nLanguage=1033\r\n", "watch", "s3cret!", true},
        {"[Accounts]\r\n[General]\r\nLanguage=1033\r\n", "watch", "s3cret!", true},
        // No Service.ini: no account that anyone could use.
        {"[General]\r\nLanguage=1033\r\n", "", "", false},
        {"[General]\r\nLanguage=1033\r\n", "watch", "", false},
        {"[General]\r\nLanguage=1033\r\n", "a=b", "s3cret!", false},
    };
    for (const auto& c : cases) {
        // Names the case in any failure message, because one loop runs them all.
        SCOPED_TRACE(c.engineIni + (" " + c.user.toStdString()));
        TempFolder folder;
        folder.write("Engine.ini", c.engineIni);
        IniFile ini(folder.file("Engine.ini"));
        LocalAccounts accounts;

        accounts.LoadLocalAccounts(ini, WebAccount(c.user, c.password));

        const IniEntries stored = ini.readSection(QStringLiteral("Accounts"));
        EXPECT_EQ(ini.readString(QStringLiteral("General"), QStringLiteral("Language"), {}),
                  QStringLiteral("1033"));
        if (!c.seeded) {
            EXPECT_TRUE(stored.isEmpty());
            EXPECT_TRUE(accounts.accounts().isEmpty());
            continue;
        }
        // Exactly one entry whose value is a verifier, and the clear password appears nowhere in
        // the saved file.
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].first, c.user);
        EXPECT_TRUE(IsPasswordVerifier(stored[0].second));
        EXPECT_FALSE(folder.read("Engine.ini").contains(c.password.toUtf8()));
        EXPECT_EQ(Names(accounts.accounts()), QStringList{c.user});
        EXPECT_TRUE(accounts.VerifyLocalAccount(c.user, c.password));
    }
}

// A section that already holds entries means no seeding; the accounts come in the file's order.
TEST(LocalAccountsTest, ExistingAccountsAreLoadedInFileOrderWithoutSeeding) {
    TempFolder folder;
    folder.write("Engine.ini", "[Accounts]\r\nzoe=1\r\nadam=2\r\nZOE=3\r\nmia=4\r\n");
    IniFile ini(folder.file("Engine.ini"));
    LocalAccounts accounts;

    accounts.LoadLocalAccounts(ini, WebAccount(QStringLiteral("watch"), QStringLiteral("pw")));

    // A name repeated in another case is one account: the first counts.
    EXPECT_EQ(Names(accounts.accounts()), QStringList({"zoe", "adam", "mia"}));
    EXPECT_TRUE(accounts.VerifyLocalAccount(QStringLiteral("zoe"), QStringLiteral("1")));
    // Names compare exactly at log-in, so "ZOE" is no account and even the password from its own
    // line fails.
    EXPECT_FALSE(accounts.VerifyLocalAccount(QStringLiteral("ZOE"), QStringLiteral("3")));
    // The web user was not seeded, so its password fails.
    EXPECT_FALSE(accounts.VerifyLocalAccount(QStringLiteral("watch"), QStringLiteral("pw")));
}

// Clear passwords read from an older file still verify. Saving turns them into verifiers, keeps
// existing verifiers byte for byte, and leaves the other sections alone.
TEST(LocalAccountsTest, ClearPasswordOfAnOlderFileIsReplacedByAVerifierOnSave) {
    TempFolder folder;
    const QString bobVerifier = MakePasswordVerifier(QStringLiteral("bob-pass"));
    folder.write("Engine.ini",
                 "[General]\r\nLanguage=1033\r\n[Accounts]\r\nalice=old pass\r\nbob=" +
                     bobVerifier.toUtf8() + "\r\n[Other]\r\nKey=Value\r\n");
    IniFile ini(folder.file("Engine.ini"));
    LocalAccounts accounts;
    accounts.LoadLocalAccounts(ini, WebAccount(QStringLiteral("watch"), QStringLiteral("pw")));

    EXPECT_TRUE(accounts.VerifyLocalAccount(QStringLiteral("alice"), QStringLiteral("old pass")));
    // A prefix of the clear password fails, because the comparison is exact.
    EXPECT_FALSE(accounts.VerifyLocalAccount(QStringLiteral("alice"), QStringLiteral("old")));

    accounts.SaveLocalAccounts(ini);

    const IniEntries stored = ini.readSection(QStringLiteral("Accounts"));
    EXPECT_EQ(Keys(stored), QStringList({"alice", "bob"}));
    EXPECT_TRUE(IsPasswordVerifier(stored.value(0).second));
    EXPECT_EQ(stored.value(1).second, bobVerifier);
    EXPECT_FALSE(folder.read("Engine.ini").contains("old pass"));
    EXPECT_EQ(ini.readString(QStringLiteral("Other"), QStringLiteral("Key"), {}),
              QStringLiteral("Value"));
    // The list in memory is what was written.
    EXPECT_EQ(accounts.accounts().value(0).verifier, stored.value(0).second);
    EXPECT_TRUE(accounts.VerifyLocalAccount(QStringLiteral("alice"), QStringLiteral("old pass")));

    // A fresh list that reads the saved file shows that the new verifier accepts the old clear
    // password.
    LocalAccounts reloaded;
    reloaded.reload(ini);
    EXPECT_TRUE(reloaded.VerifyLocalAccount(QStringLiteral("alice"), QStringLiteral("old pass")));
    EXPECT_TRUE(reloaded.VerifyLocalAccount(QStringLiteral("bob"), QStringLiteral("bob-pass")));
}

// Saving replaces the whole section with the list in its order: old1 to old3, with old2 removed,
// old1 renamed and "last" added, become first, old3, last, and [Web] keeps Port=8080.
TEST(LocalAccountsTest, SaveWritesExactlyTheListInOrder) {
    TempFolder folder;
    folder.write("Engine.ini", "[Accounts]\r\n; a comment\r\nold1=a\r\nold2=b\r\nold3=c\r\n"
                               "[Web]\r\nPort=8080\r\n");
    IniFile ini(folder.file("Engine.ini"));
    LocalAccounts accounts;
    accounts.LoadLocalAccounts(ini, WebAccount(QStringLiteral("watch"), QStringLiteral("pw")));

    // Indexes are positions in the list: removing index 1 drops old2, so old3 moves to index 1.
    accounts.remove(1);
    ASSERT_TRUE(accounts.rename(0, QStringLiteral("first")));
    ASSERT_TRUE(accounts.add(QStringLiteral("last"), QStringLiteral("pw")));
    accounts.SaveLocalAccounts(ini);

    const IniEntries stored = ini.readSection(QStringLiteral("Accounts"));
    EXPECT_EQ(Keys(stored), QStringList({"first", "old3", "last"}));
    const QList<LocalAccount> list = accounts.accounts();
    ASSERT_EQ(list.size(), stored.size());
    // Each saved value is the verifier held in memory at the same position.
    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ(stored[i].second, list[i].verifier) << i;
    EXPECT_EQ(ini.readInteger(QStringLiteral("Web"), QStringLiteral("Port"), 0), 8080);

    // An emptied list leaves an empty section, not the old entries.
    for (int i = 0; i < 3; ++i)
        accounts.remove(0);
    accounts.SaveLocalAccounts(ini);
    EXPECT_TRUE(ini.readSection(QStringLiteral("Accounts")).isEmpty());
}

// add refuses a name equal to an existing one in any case, an empty name, a name containing '=' or
// a line break, one with leading or trailing whitespace, and one starting with '[' or ';'; those
// characters elsewhere are accepted.
TEST(LocalAccountsTest, NameRulesForAddAndRename) {
    LocalAccounts accounts;
    ASSERT_TRUE(accounts.add(QStringLiteral("Alice"), QStringLiteral("alice-pw")));
    ASSERT_TRUE(accounts.add(QStringLiteral("Bob"), QStringLiteral("bob-pw")));

    const struct {
        QString name;
        bool valid;
    } names[] = {
        {"alice", false},      {"ALICE", false},      {"", false},     {"new=user", false},
        {"=", false},          {"two\nlines", false}, {"cr\r", false}, {" lead", false},
        {"trail\t", false},    {"[x]", false},        {";x", false},   {"Carol", true},
        {"Alice Smith", true}, {"a;b[c]", true},
    };
    for (const auto& n : names) {
        EXPECT_EQ(accounts.add(n.name, QStringLiteral("x")), n.valid) << n.name.toStdString();
        // A refused name leaves two accounts; an accepted one is removed again, so every case
        // starts from Alice and Bob.
        EXPECT_EQ(accounts.accounts().size(), n.valid ? 3 : 2) << n.name.toStdString();
        if (n.valid)
            accounts.remove(2);
    }

    // Log-in compares names exactly: the refused case variant is no way in.
    EXPECT_FALSE(accounts.VerifyLocalAccount(QStringLiteral("alice"), QStringLiteral("alice-pw")));
    EXPECT_FALSE(accounts.VerifyLocalAccount(QStringLiteral("alice"), QStringLiteral("x")));

    // rename follows the same rules: "ALICE" collides with Alice, "b=b" contains '=', and index 2
    // lies past the end. Changing only the case of the account's own name, to "BOB", is allowed.
    EXPECT_FALSE(accounts.rename(1, QStringLiteral("ALICE")));
    EXPECT_FALSE(accounts.rename(1, QStringLiteral("b=b")));
    EXPECT_FALSE(accounts.rename(2, QStringLiteral("Nobody")));
    EXPECT_EQ(Names(accounts.accounts()), QStringList({"Alice", "Bob"}));
    EXPECT_TRUE(accounts.rename(1, QStringLiteral("BOB")));
    EXPECT_EQ(Names(accounts.accounts()), QStringList({"Alice", "BOB"}));

    // Every name the list accepts reads back from the file exactly.
    for (const auto& n : names) {
        if (n.valid) {
            EXPECT_TRUE(accounts.add(n.name, QStringLiteral("x"))) << n.name.toStdString();
        }
    }
    TempFolder folder;
    IniFile ini(folder.file("Engine.ini"));
    accounts.SaveLocalAccounts(ini);
    LocalAccounts reloaded;
    reloaded.reload(ini);
    // Names with inner spaces, ';' and '[' survive the round trip through the ini file unchanged.
    EXPECT_EQ(Names(reloaded.accounts()), Names(accounts.accounts()));
}

// Checks that a new password, a rename, a removal and a reload each make LocalAccounts drop any
// answers it remembers, so the next log-in sees the current list.
TEST(LocalAccountsTest, ChangesAreSeenByTheNextLogIn) {
    TempFolder folder;
    folder.write("Engine.ini", "[Accounts]\r\nalice=pw1\r\n");
    IniFile ini(folder.file("Engine.ini"));
    LocalAccounts accounts;
    accounts.reload(ini);
    ASSERT_TRUE(accounts.add(QStringLiteral("bob"), QStringLiteral("bob-pw")));

    // Twice each, so that an answer remembered from the first check is what the second uses.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(accounts.VerifyLocalAccount(QStringLiteral("alice"), QStringLiteral("pw1")));
        EXPECT_TRUE(accounts.VerifyLocalAccount(QStringLiteral("bob"), QStringLiteral("bob-pw")));
        EXPECT_FALSE(accounts.VerifyLocalAccount(QStringLiteral("bob"), QStringLiteral("bob")));
        EXPECT_FALSE(accounts.VerifyLocalAccount(QStringLiteral("carol"), QStringLiteral("pw1")));
    }

    // setPassword takes a list index, and bob sits at 1 after alice.
    accounts.setPassword(1, QStringLiteral("new-pw"));
    EXPECT_FALSE(accounts.VerifyLocalAccount(QStringLiteral("bob"), QStringLiteral("bob-pw")));
    EXPECT_TRUE(accounts.VerifyLocalAccount(QStringLiteral("bob"), QStringLiteral("new-pw")));

    ASSERT_TRUE(accounts.rename(1, QStringLiteral("robert")));
    EXPECT_FALSE(accounts.VerifyLocalAccount(QStringLiteral("bob"), QStringLiteral("new-pw")));
    EXPECT_TRUE(accounts.VerifyLocalAccount(QStringLiteral("robert"), QStringLiteral("new-pw")));

    accounts.remove(0);
    EXPECT_FALSE(accounts.VerifyLocalAccount(QStringLiteral("alice"), QStringLiteral("pw1")));

    // Cancel in the users window: what was never saved is gone.
    accounts.reload(ini);
    // The reload discards the unsaved add, password change, rename and removal, because only alice
    // was in the file.
    EXPECT_EQ(Names(accounts.accounts()), QStringList{"alice"});
    EXPECT_FALSE(accounts.VerifyLocalAccount(QStringLiteral("robert"), QStringLiteral("new-pw")));
    EXPECT_TRUE(accounts.VerifyLocalAccount(QStringLiteral("alice"), QStringLiteral("pw1")));
}

// Four threads log in as keeper in a loop while the main thread reloads, renames and removes the
// other account 30 times. Any answer that differs from whether the password was right counts as
// wrong.
TEST(LocalAccountsTest, LogInsOnManyThreadsWhileTheListChanges) {
    TempFolder folder;
    folder.write("Engine.ini",
                 "[Accounts]\r\nkeeper=" + MakePasswordVerifier(QStringLiteral("right")).toUtf8() +
                     "\r\nother=other-pw\r\n");
    IniFile ini(folder.file("Engine.ini"));
    LocalAccounts accounts;
    accounts.reload(ini);

    std::atomic<bool> stop{false};
    std::atomic<int> wrongAnswers{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; !stop; ++i) {
                // Now and then a wrong password, which always costs a full hash.
                const bool right = (i + t) % 8 != 0;
                const QString password = right ? QStringLiteral("right") : QStringLiteral("wrong");
                if (accounts.VerifyLocalAccount(QStringLiteral("keeper"), password) != right)
                    ++wrongAnswers;
            }
        });
    }
    // Every change forgets the remembered log-ins, so the threads hash again while the list
    // keeps changing under them.
    for (int i = 0; i < 30; ++i) {
        // Each round restores the file's two accounts, so index 1 is "other" before it is renamed
        // and removed.
        accounts.reload(ini);
        EXPECT_TRUE(accounts.rename(1, QStringLiteral("other-%1").arg(i)));
        accounts.remove(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop = true;
    for (std::thread& thread : threads)
        thread.join();

    // keeper stays at index 0 throughout, so on every thread each right password must pass and
    // each wrong one must fail.
    EXPECT_EQ(wrongAnswers, 0);
    // The last round removed the other account, so only keeper remains.
    EXPECT_EQ(Names(accounts.accounts()), QStringList{"keeper"});
}
