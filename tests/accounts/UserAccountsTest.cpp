/*
 * Tests UserAccounts, which edits two lists. The local accounts take effect for log-in at once and
 * are written to the "Accounts" ini section on accept. The service users are kept in ServiceUsers'
 * working list and sent on accept as deletions, then edits, then additions. The warning signal
 * carries constant names, which the fixture collects in order. Edit and delete act on a remembered
 * row per tab, numbered from 1, while rename takes a 0-based index. While a users request waits,
 * every action is refused.
 */
#include "accounts/UserAccounts.h"
#include "UsersFixture.h"
#include "accounts/PasswordVerifier.h"

#include <QTimer>

namespace {

using Fault = SubstituteService::Fault;

// Collects the account names in list order, for comparing a list with a QStringList.
QStringList Names(const QList<LocalAccount>& accounts) {
    QStringList names;
    for (const LocalAccount& account : accounts)
        names << account.name;
    return names;
}

class UserAccountsTest : public ServiceUsersFixture {
protected:
    // After loading, the local list is {"web"}, and "web" logs in with "pw". The later tests start
    // from this state.
    void SetUp() override {
        ServiceUsersFixture::SetUp();
        engine->localAccounts().LoadLocalAccounts(engine->engineIni(), engine->serviceAccount());
        accounts = std::make_unique<UserAccounts>(*engine, *serviceUsers);
        QObject::connect(accounts.get(), &UserAccounts::warning,
                         [this](const QString& constant) { warnings << constant; });
    }

    QStringList localNames() const { return Names(engine->localAccounts().accounts()); }
    bool logsIn(const QString& name, const QString& password) const {
        return engine->localAccounts().VerifyLocalAccount(name, password);
    }

    // The operator's pending work of the issue: A deleted, B's password changed, C added.
    void deleteAChangeBAddC() {
        accounts->rememberRow(UsersTab::Server, 1);
        ASSERT_TRUE(accounts->deleteRow(UsersTab::Server));
        const auto b = accounts->editTarget(UsersTab::Server);
        ASSERT_TRUE(b);
        ASSERT_EQ(b->name, QStringLiteral("B"));
        EXPECT_FALSE(b->nameEditable);
        accounts->applyEdit(UsersTab::Server, *b, b->name, QStringLiteral("b-new"));
        accounts->add(UsersTab::Server, QStringLiteral("C"), QStringLiteral("c&c"));
        ASSERT_EQ(Entries(serviceUsers->users()), QStringList({"B:b-new", "C:c&c"}));
    }

    std::unique_ptr<UserAccounts> accounts;
    QStringList warnings;
};

// After success no getusers follows, and the snapshot takes the working list. That is why the
// second Accept has nothing pending. The "&" in "c&c" reaches the adduser pass parameter intact.
TEST_F(UserAccountsTest, AcceptSendsDeletionsThenChangesThenAdditionsAndNoReload) {
    service.addUser("A", "a");
    service.addUser("B", "b");
    ASSERT_TRUE(serviceUsers->load());
    deleteAChangeBAddC();

    const size_t mark = service.requests().size();
    EXPECT_TRUE(accounts->accept());
    EXPECT_EQ(Commands(service, mark), QStringList({"deluser A", "edituser B", "adduser C"}));
    EXPECT_EQ(service.requests("adduser").front().params.at("pass"), "c&c");
    EXPECT_EQ(Entries(service.users()), QStringList({"B:b-new", "C:c&c"}));
    EXPECT_EQ(Entries(serviceUsers->snapshot()), Entries(serviceUsers->users()));
    EXPECT_TRUE(warnings.isEmpty());

    // Applied: a second Accept has nothing to send.
    const size_t again = service.requests().size();
    EXPECT_TRUE(accounts->accept());
    EXPECT_EQ(service.requests().size(), again);
}

// One command per case fails with NoCode, but the other two are still sent, one warning names the
// failed kind, and a getusers reload follows. For example, a failing deluser leaves A on the
// service, so the reloaded lists read "A:a", "B:b-new", "C:c&c".
TEST_F(UserAccountsTest, AFailingStepIsShownTheOthersStillRunAndTheListIsReloaded) {
    const struct {
        const char* command;
        QString warning;
        QStringList onService; // afterwards
    } cases[] = {
        {"deluser", "wcb_ErrorDelete", {"A:a", "B:b-new", "C:c&c"}},
        {"edituser", "wcb_ErrorEdit", {"B:b", "C:c&c"}},
        {"adduser", "wcb_ErrorAdd", {"B:b-new"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        SubstituteService other;
        other.addUser("A", "a");
        other.addUser("B", "b");
        other.start();
        use(other);
        ASSERT_TRUE(serviceUsers->load());
        deleteAChangeBAddC();
        warnings.clear();

        other.setFault(c.command, Fault::NoCode);
        const size_t mark = other.requests().size();
        EXPECT_TRUE(accounts->accept());
        EXPECT_EQ(warnings, QStringList({c.warning}));
        EXPECT_EQ(Commands(other, mark),
                  QStringList({"deluser A", "edituser B", "adduser C", "getusers"}));
        EXPECT_EQ(Entries(other.users()), c.onService);
        EXPECT_EQ(Entries(serviceUsers->users()), c.onService);
        EXPECT_EQ(Entries(serviceUsers->snapshot()), c.onService);
    }
}

// The eleventh add is refused before any request, not even a testuser, and the list stays at 10.
TEST_F(UserAccountsTest, AddingStopsAtTenServiceUsersWithoutARequest) {
    for (int i = 0; i < 10; ++i)
        service.addUser("user" + std::to_string(i), "pw");
    ASSERT_TRUE(serviceUsers->load());

    const size_t mark = service.requests().size();
    accounts->add(UsersTab::Server, QStringLiteral("eleventh"), QStringLiteral("pw"));
    EXPECT_EQ(warnings, QStringList({"wcb_ErrorLimit"}));
    EXPECT_EQ(service.requests().size(), mark);
    EXPECT_EQ(serviceUsers->users().size(), 10);

    // Loading has no limit.
    service.addUser("user10", "pw");
    service.addUser("user11", "pw");
    ASSERT_TRUE(serviceUsers->load());
    EXPECT_EQ(serviceUsers->users().size(), 12);
}

// add asks testuser first. A registered name and a failed request both give wcb_UserInUse, and no
// adduser is ever sent.
TEST_F(UserAccountsTest, ANameTheServiceDoesNotCallFreeIsRefusedAsInUse) {
    service.addUser("ann", "a");
    ASSERT_TRUE(serviceUsers->load());
    const struct {
        const char* name;
        Fault fault;
    } cases[] = {
        {"ann", Fault::None},
        // A failed request counts as a taken name.
        {"dora", Fault::Http500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        service.setFault("testuser", c.fault);
        accounts->add(UsersTab::Server, QString::fromLatin1(c.name), QStringLiteral("pw"));
        EXPECT_EQ(warnings, QStringList({"wcb_UserInUse"}));
        EXPECT_EQ(Entries(serviceUsers->users()), QStringList({"ann:a"}));
    }
    EXPECT_TRUE(service.requests("adduser").empty());
}

// These refusals are silent: no warning, and no change to either list. "WEB" is refused because
// the local list compares names regardless of case, yet the log-in checks below show log-in treats
// "WEB" and "web" as different.
TEST_F(UserAccountsTest, ANameTheListRefusesIsNotAddedAndNothingIsShown) {
    accounts->add(UsersTab::Server, QStringLiteral("dora"), QStringLiteral("d"));
    ASSERT_EQ(Entries(serviceUsers->users()), QStringList({"dora:d"}));
    const struct {
        UsersTab tab;
        const char* name;
    } cases[] = {
        // The service calls these free; the list holds the first already, case aside.
        {UsersTab::Server, "DORA"},
        {UsersTab::Server, "x=y"},
        // Log-in compares names exactly, the list does not.
        {UsersTab::Local, "WEB"},
        {UsersTab::Local, "a=b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        accounts->add(c.tab, QString::fromLatin1(c.name), QStringLiteral("other"));
        EXPECT_TRUE(warnings.isEmpty());
        EXPECT_EQ(Entries(serviceUsers->users()), QStringList({"dora:d"}));
        EXPECT_EQ(localNames(), QStringList({"web"}));
    }
    EXPECT_FALSE(logsIn(QStringLiteral("WEB"), QStringLiteral("other")));
    EXPECT_FALSE(logsIn(QStringLiteral("WEB"), QStringLiteral("pw")));
    EXPECT_TRUE(logsIn(QStringLiteral("web"), QStringLiteral("pw")));
}

// A name or password made only of whitespace adds nothing, shows no warning and sends no request.
TEST_F(UserAccountsTest, BlankFieldsAddNothing) {
    const struct {
        UsersTab tab;
        QString name;
        QString password;
    } cases[] = {
        {UsersTab::Server, "", "pw"},      {UsersTab::Server, " \t ", "pw"},
        {UsersTab::Server, "bob", ""},     {UsersTab::Local, "  ", "pw"},
        {UsersTab::Local, "bob", "\r\n "},
    };
    for (const auto& c : cases) {
        accounts->add(c.tab, c.name, c.password);
        EXPECT_TRUE(serviceUsers->users().isEmpty());
        EXPECT_EQ(localNames(), QStringList({"web"}));
    }
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_TRUE(service.requests().empty());
}

// The local add logs in at once. Cancel restores the local list to {"web"} and the service list to
// the snapshot, which undoes both the deletion of ann (default row 1) and the addition of dora
// without any request.
TEST_F(UserAccountsTest, ALocalAccountCountsAtOnceAndCancelTakesItBack) {
    service.addUser("ann", "a");
    ASSERT_TRUE(serviceUsers->load());
    accounts->add(UsersTab::Local, QStringLiteral("guard"), QStringLiteral("g-pw"));
    EXPECT_TRUE(logsIn(QStringLiteral("guard"), QStringLiteral("g-pw")));
    ASSERT_TRUE(accounts->deleteRow(UsersTab::Server));
    accounts->add(UsersTab::Server, QStringLiteral("dora"), QStringLiteral("d"));

    const size_t mark = service.requests().size();
    EXPECT_TRUE(accounts->cancel());
    EXPECT_EQ(localNames(), QStringList({"web"}));
    EXPECT_FALSE(logsIn(QStringLiteral("guard"), QStringLiteral("g-pw")));
    EXPECT_TRUE(logsIn(QStringLiteral("web"), QStringLiteral("pw")));
    EXPECT_EQ(Entries(serviceUsers->users()), QStringList({"ann:a"}));
    EXPECT_EQ(service.requests().size(), mark);
}

// With rows numbered from 1, deleting row 1 removes web, and row 2 is then night. Accept writes
// exactly guard and Night, in list order, with stored values that CheckPassword accepts.
TEST_F(UserAccountsTest, AcceptWritesExactlyTheLocalListToAccounts) {
    accounts->add(UsersTab::Local, QStringLiteral("guard"), QStringLiteral("g-pw"));
    accounts->add(UsersTab::Local, QStringLiteral("night"), QStringLiteral("n-pw"));
    accounts->rememberRow(UsersTab::Local, 1);
    ASSERT_TRUE(accounts->deleteRow(UsersTab::Local));
    accounts->rememberRow(UsersTab::Local, 2);
    const auto night = accounts->editTarget(UsersTab::Local);
    ASSERT_TRUE(night);
    EXPECT_TRUE(night->nameEditable);
    EXPECT_EQ(accounts->applyEdit(UsersTab::Local, *night, QStringLiteral("Night"),
                                  QStringLiteral("n-new")),
              NameCheck::Accepted);

    EXPECT_TRUE(accounts->accept());
    const IniEntries saved = engine->engineIni().readSection(QStringLiteral("Accounts"));
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].first, QStringLiteral("guard"));
    EXPECT_TRUE(CheckPassword(saved[0].second, QStringLiteral("g-pw")));
    EXPECT_EQ(saved[1].first, QStringLiteral("Night"));
    EXPECT_TRUE(CheckPassword(saved[1].second, QStringLiteral("n-new")));
    // The service had nothing pending.
    EXPECT_TRUE(service.requests().empty());
}

// Both tabs default to row 1. A row past the list's end gives no edit target, yet deleteRow still
// returns true and removes nothing.
TEST_F(UserAccountsTest, EditAndDeleteActOnTheRememberedRowWhenItExists) {
    EXPECT_EQ(accounts->rememberedRow(UsersTab::Server), 1);
    EXPECT_EQ(accounts->rememberedRow(UsersTab::Local), 1);
    // An empty service list: nothing to edit or delete.
    EXPECT_FALSE(accounts->editTarget(UsersTab::Server));
    EXPECT_TRUE(accounts->deleteRow(UsersTab::Server));

    accounts->rememberRow(UsersTab::Local, 2);
    EXPECT_FALSE(accounts->editTarget(UsersTab::Local));
    EXPECT_TRUE(accounts->deleteRow(UsersTab::Local));
    EXPECT_EQ(localNames(), QStringList({"web"}));

    // A refused name leaves the row's name, and the new password still counts.
    accounts->rememberRow(UsersTab::Local, 1);
    accounts->add(UsersTab::Local, QStringLiteral("guard"), QStringLiteral("g"));
    const auto web = accounts->editTarget(UsersTab::Local);
    ASSERT_TRUE(web);
    EXPECT_EQ(accounts->applyEdit(UsersTab::Local, *web, QStringLiteral("GUARD"),
                                  QStringLiteral("web-new")),
              NameCheck::Taken);
    EXPECT_EQ(localNames(), QStringList({"web", "guard"}));
    EXPECT_TRUE(logsIn(QStringLiteral("web"), QStringLiteral("web-new")));
    // An empty password leaves it as it was.
    accounts->applyEdit(UsersTab::Local, *web, QStringLiteral("web"), QString());
    EXPECT_TRUE(logsIn(QStringLiteral("web"), QStringLiteral("web-new")));
}

// Each refused rename leaves both lists as they were. Unstorable, for a leading space or square
// brackets, occurs only in the local cases.
TEST_F(UserAccountsTest, NamesChangedInPlaceKeepTheRulesOfTheirList) {
    service.addUser("ann", "a");
    service.addUser("bob", "b");
    ASSERT_TRUE(serviceUsers->load());
    accounts->add(UsersTab::Local, QStringLiteral("guard"), QStringLiteral("g"));

    const struct {
        UsersTab tab;
        const char* name;
        NameCheck check;
    } cases[] = {
        {UsersTab::Local, "WEB", NameCheck::Taken},
        {UsersTab::Local, "a=b", NameCheck::HoldsEquals},
        {UsersTab::Local, "", NameCheck::Empty},
        {UsersTab::Local, " guard2", NameCheck::Unstorable},
        {UsersTab::Local, "[guard]", NameCheck::Unstorable},
        {UsersTab::Server, "BOB", NameCheck::Taken},
        {UsersTab::Server, "x=y", NameCheck::HoldsEquals},
        {UsersTab::Server, "", NameCheck::Empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The local list's "guard" and the service list's "ann" are renamed; the other row of
        // each list is what they clash with.
        EXPECT_EQ(
            accounts->rename(c.tab, c.tab == UsersTab::Local ? 1 : 0, QString::fromLatin1(c.name)),
            c.check);
        EXPECT_EQ(localNames(), QStringList({"web", "guard"}));
        EXPECT_EQ(Entries(serviceUsers->users()), QStringList({"ann:a", "bob:b"}));
    }

    // Its own name in another case is no clash.
    EXPECT_EQ(accounts->rename(UsersTab::Local, 1, QStringLiteral("Guard")), NameCheck::Accepted);
    EXPECT_EQ(localNames(), QStringList({"web", "Guard"}));
    // A service user renamed in place is deleted under the old name and added under the new.
    EXPECT_EQ(accounts->rename(UsersTab::Server, 0, QStringLiteral("anna")), NameCheck::Accepted);
    const size_t mark = service.requests().size();
    EXPECT_TRUE(accounts->accept());
    EXPECT_EQ(Commands(service, mark), QStringList({"deluser ann", "adduser anna"}));
    EXPECT_EQ(Entries(service.users()), QStringList({"bob:b", "anna:a"}));
}

// Silent holds the reload's getusers open. A 5 ms poll timer, run by the event loop during the
// wait, tries every action once UsersRequestActive is set. The add calls must change nothing, and
// the other calls must return false.
TEST_F(UserAccountsTest, NothingStartsWhileAUsersRequestWaits) {
    service.addUser("ann", "a");
    ASSERT_TRUE(serviceUsers->load());
    accounts->add(UsersTab::Local, QStringLiteral("guard"), QStringLiteral("g"));
    service.setFault("getusers", Fault::Silent);

    bool tried = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!engine->UsersRequestActive)
            return;
        poll.stop();
        tried = true;
        EXPECT_TRUE(accounts->busy());
        accounts->add(UsersTab::Server, QStringLiteral("dora"), QStringLiteral("d"));
        accounts->add(UsersTab::Local, QStringLiteral("night"), QStringLiteral("n"));
        EXPECT_FALSE(accounts->editTarget(UsersTab::Local));
        EXPECT_FALSE(accounts->deleteRow(UsersTab::Local));
        EXPECT_FALSE(accounts->deleteRow(UsersTab::Server));
        EXPECT_FALSE(accounts->reload());
        EXPECT_FALSE(accounts->accept());
        EXPECT_FALSE(accounts->cancel());
        // Clearing the fault inside the poll lets the waiting reload finish and return true.
        service.clearFaults();
    });
    poll.start(5);
    EXPECT_TRUE(accounts->reload());
    EXPECT_TRUE(tried);
    EXPECT_FALSE(accounts->busy());
    EXPECT_EQ(Entries(serviceUsers->users()), QStringList({"ann:a"}));
    EXPECT_EQ(localNames(), QStringList({"web", "guard"}));
    // Only the first load and the reload reach the service, so the actions tried during the wait
    // sent nothing.
    EXPECT_EQ(Commands(service, 0), QStringList({"getusers", "getusers"}));
}

} // namespace
