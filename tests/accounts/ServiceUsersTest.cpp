/*
 * Tests ServiceUsers, which loads web users from the substitute service into a working list and a
 * snapshot, and sends test, add, edit and delete commands. Each test runs a call inside linesOf
 * and compares the log lines that call writes. Faults set on the substitute for one request name,
 * or for "*", drive the failure paths. A successful load sets both lists. A reply with no entries
 * empties both. A failed request keeps both. A name that breaks the rules ends the load with the
 * entries read before it. The shutdown tests use a Silent fault with a zero-delay timer, so the
 * shutdown runs while a request is still waiting.
 */
#include "UsersFixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTimer>

namespace {

using Fault = SubstituteService::Fault;

// Every load writes Loading first. Failures that raise write Exception followed by either the HTTP
// status line or the name-rule message.
const QString Loading = QStringLiteral("LOG: Loading server web users ...");
const QString Exception = QStringLiteral("ERR: Exception raised when loading server web users: ");

using ServiceUsersTest = ServiceUsersFixture;

// Names keep their case, and passwords holding "&", a space or nothing come back unchanged, in the
// order the service added them. After a successful load, the snapshot equals the working list.
TEST_F(ServiceUsersTest, LoadTakesTheServicesUsersInReplyOrder) {
    service.addUser("ann", "pw-1");
    service.addUser("Bob", "p&ss w");
    service.addUser("carl", "");
    bool loaded = false;
    EXPECT_EQ(linesOf([&] { loaded = serviceUsers->load(); }),
              QStringList({Loading, "LOG: Server web users retrieved successfully"}));
    EXPECT_TRUE(loaded);
    // Entries renders each user as "name:password", so carl's empty password gives "carl:".
    EXPECT_EQ(Entries(serviceUsers->users()), QStringList({"ann:pw-1", "Bob:p&ss w", "carl:"}));
    EXPECT_EQ(Entries(serviceUsers->snapshot()), Entries(serviceUsers->users()));
}

// Deleting ann on the service through a command leaves getusers with an empty reply. Unlike a
// failed request, this clears both lists, and load returns false.
TEST_F(ServiceUsersTest, AListWithoutEntriesEmptiesBothListsAndLogsAnError) {
    service.addUser("ann", "a");
    ASSERT_TRUE(serviceUsers->load());
    ASSERT_TRUE(serviceUsers->ServiceUserCommand(ServiceUserKind::Delete,
                                                 DelUserCommand(QStringLiteral("ann"))));

    bool loaded = true;
    EXPECT_EQ(linesOf([&] { loaded = serviceUsers->load(); }),
              QStringList({Loading, "ERR: No server web user found or error when retrieving"}));
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(serviceUsers->users().isEmpty());
    EXPECT_TRUE(serviceUsers->snapshot().isEmpty());
}

TEST_F(ServiceUsersTest, AFailedLoadKeepsBothListsAndLogsWhy) {
    service.addUser("ann", "a");
    ASSERT_TRUE(serviceUsers->load());
    // append changes only the working list. This lets the checks below tell it ("ann:a", "dora:d")
    // apart from the snapshot ("ann:a"), and a failed load must leave both as they are.
    ASSERT_TRUE(serviceUsers->append(QStringLiteral("dora"), QStringLiteral("d")));

    const struct {
        Fault fault;
        QString line;
    } cases[] = {
        {Fault::NoCode, "LOG: Error when retrieving server web users"},
        // A redirect's body is dropped: no code.
        {Fault::Redirect, "LOG: Error when retrieving server web users"},
        {Fault::Http500, Exception + "HTTP/1.1 500 Internal Server Error"},
    };
    // NoCode and Redirect both log the plain retrieval error. A 500 reply instead goes through the
    // exception line with its status text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        service.setFault("getusers", c.fault);
        bool loaded = true;
        EXPECT_EQ(linesOf([&] { loaded = serviceUsers->load(); }), QStringList({Loading, c.line}));
        EXPECT_FALSE(loaded);
        EXPECT_EQ(Entries(serviceUsers->users()), QStringList({"ann:a", "dora:d"}));
        EXPECT_EQ(Entries(serviceUsers->snapshot()), QStringList({"ann:a"}));
    }
}

// Each bad name is the third user, so "Ann" and "bob" are read before it and "carl" after it never
// is. The cases are: a duplicate of "Ann" in another case, a name holding "=", and an empty name.
TEST_F(ServiceUsersTest, ALoadedNameThatBreaksTheNameRulesEndsTheLoadThere) {
    const struct {
        std::string name;
        QString message;
    } cases[] = {
        {"ANN", "The server web user name \"ANN\" is already in the list"},
        {"x=y", "The server web user name \"x=y\" holds \"=\""},
        {"", "The service sent a web user without a name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh service, so users from earlier cases don't carry over. use points
        // the fixture at it, and the load puts "old" into the snapshot.
        SubstituteService other;
        other.addUser("old", "o");
        other.start();
        use(other);
        ASSERT_TRUE(serviceUsers->load());
        other.addUser("Ann", "a");
        other.addUser("bob", "b");
        other.addUser(c.name, "bad");
        other.addUser("carl", "c");
        // Deleting "old" on the service directly leaves the snapshot naming a user the service no
        // longer has.
        ASSERT_TRUE(serviceUsers->ServiceUserCommand(ServiceUserKind::Delete,
                                                     DelUserCommand(QStringLiteral("old"))));

        bool loaded = true;
        EXPECT_EQ(linesOf([&] { loaded = serviceUsers->load(); }),
                  QStringList({Loading, Exception + c.message}));
        EXPECT_FALSE(loaded);
        // The working list keeps the entries read before the bad name.
        EXPECT_EQ(Entries(serviceUsers->users()), QStringList({"Ann:a", "bob:b"}));
        // Not the old snapshot: Accept would delete "old" again, and the users it could not
        // list, on the service.
        EXPECT_EQ(Entries(serviceUsers->snapshot()), QStringList({"Ann:a", "bob:b"}));
    }
}

// The cases run in order against one service, so later cases see earlier ones. The Edit of ann and
// the Delete of bob decide the final service list. The Test command reports false for a registered
// name and true for a free one.
TEST_F(ServiceUsersTest, EachCommandLogsItsOutcome) {
    service.addUser("ann", "a");
    service.addUser("bob", "b");
    const struct {
        ServiceUserKind kind;
        QString commandPart;
        bool succeeds;
        QStringList lines;
    } cases[] = {
        {ServiceUserKind::Test,
         TestUserCommand("dora"),
         true,
         {"LOG: Testing server web user ...", "LOG: User name available"}},
        {ServiceUserKind::Test,
         TestUserCommand("ann"),
         false,
         {"LOG: Testing server web user ...", "LOG: User name already registered"}},
        {ServiceUserKind::Add,
         AddUserCommand("dora", "d"),
         true,
         {"LOG: Adding server web user ...", "LOG: User added successfully"}},
        {ServiceUserKind::Add,
         AddUserCommand("ann", "x"),
         false,
         {"LOG: Adding server web user ...", "LOG: Error when adding user"}},
        {ServiceUserKind::Edit,
         EditUserCommand("ann", "a2"),
         true,
         {"LOG: Editing server web user ...", "LOG: User edited successfully"}},
        {ServiceUserKind::Edit,
         EditUserCommand("zed", "z"),
         false,
         {"LOG: Editing server web user ...", "LOG: Error when editing user"}},
        {ServiceUserKind::Delete,
         DelUserCommand("bob"),
         true,
         {"LOG: Deleting server web user ...", "LOG: User deleted successfully"}},
        {ServiceUserKind::Delete,
         DelUserCommand("zed"),
         false,
         {"LOG: Deleting server web user ...", "LOG: Error when deleting user"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandPart.toStdString());
        // succeeded starts as the opposite of the expected value, so a call that never assigned it
        // fails the check.
        bool succeeded = !c.succeeds;
        EXPECT_EQ(
            linesOf([&] { succeeded = serviceUsers->ServiceUserCommand(c.kind, c.commandPart); }),
            c.lines);
        EXPECT_EQ(succeeded, c.succeeds);
    }
    // After all eight commands, bob is gone, ann has the edited password and dora was added.
    EXPECT_EQ(Entries(service.users()), QStringList({"ann:a2", "dora:d"}));
    // Only a load changes the lists.
    EXPECT_TRUE(serviceUsers->users().isEmpty());

    // A failed request is one line with the same text for every kind.
    service.setFault("*", Fault::Http500);
    // In this second pass every request fails with 500. The first line is still the kind's own
    // progress line, and the second is the shared exception line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandPart.toStdString());
        bool succeeded = true;
        EXPECT_EQ(
            linesOf([&] { succeeded = serviceUsers->ServiceUserCommand(c.kind, c.commandPart); }),
            QStringList({c.lines.first(), Exception + "HTTP/1.1 500 Internal Server Error"}));
        EXPECT_FALSE(succeeded);
    }
}

// The password, with "&2" or "=3" added, goes through a load, an add and an edit. Those characters
// carry meaning in request parameters.
TEST_F(ServiceUsersTest, NoPasswordReachesTheLog) {
    // The administrator view is on: the request lines are written too.
    const QString password = QStringLiteral("Secr3t-Pw");
    service.addUser("ann", password.toStdString());
    ASSERT_TRUE(serviceUsers->load());
    ASSERT_TRUE(serviceUsers->ServiceUserCommand(ServiceUserKind::Add,
                                                 AddUserCommand("dora", password + "&2")));
    ASSERT_TRUE(serviceUsers->ServiceUserCommand(ServiceUserKind::Edit,
                                                 EditUserCommand("ann", password + "=3")));
    // If no request line were logged at all, the two absence checks below would pass without
    // testing anything.
    ASSERT_FALSE(logTexts().filter(QStringLiteral("SYS: HTTP command: ")).isEmpty());

    // The log file on disk is read as well as logTexts, so a password that reached only the file
    // is still caught.
    QFile file(engine->log().fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(written.contains(password)) << written.toStdString();
    EXPECT_FALSE(logTexts().join(QLatin1Char('\n')).contains(password));
}

// Silent keeps getusers unanswered, and the zero-delay timer fires during the wait, so the
// shutdown cuts the load off. The load must return false with no ERR line and must clear
// UsersRequestActive.
TEST_F(ServiceUsersTest, ARequestCutOffByTheShutdownEndsQuietlyAndNothingIsSentAfterwards) {
    service.addUser("ann", "a");
    service.setFault("getusers", Fault::Silent);
    QTimer::singleShot(0, [&] { engine->shutdown(QPoint(), 1033); });
    bool loaded = true;
    const QStringList lines = linesOf([&] { loaded = serviceUsers->load(); });
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(lines.filter(QStringLiteral("ERR: ")).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_FALSE(engine->UsersRequestActive);

    // Even with faults cleared, a command after the shutdown writes no line and sends no request.
    // The request count before and after shows this.
    service.clearFaults();
    const size_t sent = service.requests().size();
    EXPECT_TRUE(linesOf([&] {
                    EXPECT_FALSE(serviceUsers->ServiceUserCommand(
                        ServiceUserKind::Test, TestUserCommand(QStringLiteral("dora"))));
                }).isEmpty());
    EXPECT_EQ(service.requests().size(), sent);
}

// The changed handler records how many local accounts exist when the load finishes (expected 1).
// The webServerActiveRequested handler records how many getusers requests were sent by the time
// settings are applied (expected 1).
TEST_F(ServiceUsersTest, StartUpLoadsTheServiceUsersRightAfterTheLocalAccounts) {
    service.addUser("ann", "a");
    qsizetype localAtLoad = -1;
    QObject::connect(serviceUsers.get(), &ServiceUsers::changed,
                     [&] { localAtLoad = engine->localAccounts().accounts().size(); });
    size_t loadsAtApply = 0;
    QObject::connect(engine.get(), &Engine::webServerActiveRequested,
                     [&] { loadsAtApply = service.requests("getusers").size(); });

    engine->startUpApply();
    EXPECT_EQ(localAtLoad, 1) << "the local accounts come first";
    EXPECT_EQ(loadsAtApply, 1u) << "the settings are applied after the load";
    EXPECT_EQ(Entries(serviceUsers->users()), QStringList({"ann:a"}));
}

// With getusers silent and a shutdown during the start-up load, the only webServerActiveRequested
// signal is the shutdown's false. The checkout-IP timer must not be started.
TEST_F(ServiceUsersTest, AShutdownDuringTheStartUpLoadAppliesNoSettingsAfterIt) {
    service.setFault("getusers", Fault::Silent);
    QTimer::singleShot(0, [&] { engine->shutdown(QPoint(), 1033); });
    QSignalSpy webServer(engine.get(), &Engine::webServerActiveRequested);
    engine->startUpApply();
    // Only the shutdown's "stop": the web server is not started after it.
    ASSERT_EQ(webServer.size(), 1);
    EXPECT_FALSE(webServer.first().first().toBool());
    EXPECT_FALSE(engine->timerCheckoutIP().isActive());
    service.clearFaults();
}

} // namespace
