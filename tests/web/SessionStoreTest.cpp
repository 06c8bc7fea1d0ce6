/*
 * Exercises SessionStore: obtain turns a list of cookie IDs and a remote address into a live or a
 * new WebSession, gives the session a grid row and logs its start, while end, endIdle, endAll and
 * SessionCleaner each end sessions with one end line apiece. The fixture drives the store with a
 * ManualClock, so idle time grows only through advanceMs. SyncRecorder collects the grid cells,
 * taken rows, log lines and post kinds that the tests compare. adminView is read by the store at
 * each event, so flipping it after construction changes the lines that follow.
 */
#include "web/SessionStore.h"
#include "WebTestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Fixed start instant for the manual clock. Every expected stamp below is this value, or this
// value plus the milliseconds a test advanced, written as day.month.year hour:minute:second.
const QDateTime Start(QDate(2024, 12, 13), QTime(21, 45, 10));

class SessionStoreTest : public ::testing::Test {
protected:
    // The default time-out of 240000 ms is four minutes. The formatter prefixes "regional " to a
    // stamp, and only the administrator view's end line shows that prefix.
    SessionStore makeStore(qint64 timeOutMs = 240000) {
        return SessionStore(timeOutMs, clock.clock(), adminView,
                            [](const QDateTime& t) { return "regional " + GridTime(t); });
    }

    // Collects what the store posts: grid cells addressed by column and row, the set of taken
    // rows, log lines and the kind of each post.
    SyncRecorder recorder;
    // Starts at Start and stands still until a test calls advanceMs.
    ManualClock clock{Start};
    // Tests flip this after the store exists, and the administrator-view test shows the store
    // follows the new value.
    std::atomic<bool> adminView{false};
};

// Row 1 is the first free row, and its number comes back as the Index variable, the last of ten
// variables kept in a fixed order.
TEST_F(SessionStoreTest, ANewSessionGetsItsVariablesInOrderRowOneAndItsLogLine) {
    // Built directly with an empty end-stamp formatter; no session ends in this test, so the
    // formatter is never used.
    SessionStore store(240000, clock.clock(), adminView, {});
    const auto [session, created] = store.obtain({}, "192.168.1.20");

    ASSERT_TRUE(created);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{15}$").match(session->id()).hasMatch());
    EXPECT_EQ(session->variables(), (QList<QPair<QString, QString>>{{"SessionID", session->id()},
                                                                    {"Scripts", "1"},
                                                                    {"Auth", "0"},
                                                                    {"Status", ""},
                                                                    {"Current", "now"},
                                                                    {"Thumbs", "0"},
                                                                    {"UserName", ""},
                                                                    {"LocalMode", "0"},
                                                                    {"PublicIP", "192.168.1.20"},
                                                                    {"Index", "1"}}));
    // Columns 0 to 2 of the session's row hold the start stamp, the ID and the remote address;
    // showRequest fills the later columns.
    EXPECT_EQ(recorder.grid.cell(0, 1), QStringLiteral("13.12.2024 21:45:10"));
    EXPECT_EQ(recorder.grid.cell(1, 1), session->id());
    EXPECT_EQ(recorder.grid.cell(2, 1), QStringLiteral("192.168.1.20"));
    // Outside the administrator view, the start line leaves the ID out.
    EXPECT_EQ(recorder.lines, QStringList{"Session started at 192.168.1.20 ..."});
    EXPECT_EQ(store.count(), 1);
}

// In the administrator view, each line also carries the ID. obtain adds a Created or Recovered
// line whose remote host reads as the current request's address, then "<", then the session's
// start address. Last stamp is the latest request's time, which is five seconds later at the
// recovery.
TEST_F(SessionStoreTest, TheAdministratorViewShowsIdentifiersAndAddresses) {
    SessionStore store = makeStore();
    adminView = true;
    const auto created = store.obtain({}, "10.0.0.1").session;
    const QString id = created->id();
    clock.advanceMs(5000);
    // The unknown "stale" ID is skipped, and the live ID after it recovers the session even though
    // the request comes from another address.
    const auto continued = store.obtain({"stale", id}, "10.0.0.99");
    // The end line names the start address, and its stamp passes through the fixture's formatter.
    store.end(id);

    EXPECT_FALSE(continued.created);
    EXPECT_EQ(continued.session, created);
    EXPECT_EQ(recorder.lines,
              QStringList({"Session started at 10.0.0.1 (ID: " + id + ") ...",
                           "Created session (ID: " + id +
                               ", Remote host: 10.0.0.1 < 10.0.0.1, Last stamp: 13.12.2024 "
                               "21:45:10)",
                           "Recovered session (ID: " + id +
                               ", Remote host: 10.0.0.99 < 10.0.0.1, Last stamp: 13.12.2024 "
                               "21:45:15)",
                           "... session ended at 10.0.0.1 (ID: " + id +
                               ", Last stamp: regional 13.12.2024 21:45:15)"}));
}

TEST_F(SessionStoreTest, StaleCookiesAreIgnoredAndTheFirstLiveOneCounts) {
    SessionStore store = makeStore();
    const auto first = store.obtain({}, "a").session;
    const auto second = store.obtain({}, "b").session;
    store.end(first->id());

    // first has ended, so second is the first live ID in the list and is returned as it is.
    EXPECT_EQ(store.obtain({first->id(), second->id()}, "c").session, second);
    // With no live ID a new session is made, and its ID differs from the ended one.
    const auto fresh = store.obtain({first->id(), "nothing"}, "c");
    EXPECT_TRUE(fresh.created);
    EXPECT_NE(fresh.session->id(), first->id());
}

// Twenty rows, numbered 1 to 20, are handed out in order; row 0 marks a session that has no row.
TEST_F(SessionStoreTest, RowsAreReusedFromTheTopAndA21stSessionWorksWithoutOne) {
    SessionStore store = makeStore();
    std::vector<std::shared_ptr<WebSession>> sessions;
    for (int i = 0; i < 20; ++i)
        sessions.push_back(store.obtain({}, QString("10.0.0.%1").arg(i)).session);
    EXPECT_EQ(sessions[19]->row(), 20);

    const auto extra = store.obtain({}, "10.0.1.1").session;
    EXPECT_EQ(extra->row(), 0);
    // A rowless session has no Index variable, which leaves nine of the ten variables, but it
    // still logs its start.
    EXPECT_EQ(extra->value("Index"), QString());
    EXPECT_EQ(extra->variables().size(), 9);
    EXPECT_EQ(recorder.countStartingWith("Session started at 10.0.1.1"), 1);

    // Counting posts from this point isolates what showRequest and end send for a rowless session:
    // a single thread log line, with no grid writes and no row released.
    const qsizetype postsBefore = recorder.kinds.size();
    store.showRequest(*extra, 5000, "Ann");
    EXPECT_TRUE(store.end(extra->id()));
    EXPECT_EQ(recorder.kinds.mid(postsBefore), QList<SessionSyncKind>{SessionSyncKind::ThreadLog});
    EXPECT_EQ(recorder.takenRows().size(), 20);

    // Freeing rows 1 and 4 lets the next obtains take the lowest free row first: 1, then 4; after
    // that no row is left, so the third session gets 0.
    store.end(sessions[0]->id());
    store.end(sessions[3]->id());
    EXPECT_EQ(store.obtain({}, "x").session->row(), 1);
    EXPECT_EQ(store.obtain({}, "y").session->row(), 4);
    EXPECT_EQ(store.obtain({}, "z").session->row(), 0);
}

// showRequest writes columns 3 to 5: the number passed in, the user name and the stamp of the
// session's latest request.
TEST_F(SessionStoreTest, AShownRequestFillsTheRestOfItsRow) {
    SessionStore store = makeStore();
    const auto session = store.obtain({}, "10.0.0.1").session;
    clock.advanceMs(60000);
    // Recovering the session 60 s later moves its latest-request stamp to one minute after the
    // start, and column 5 shows that stamp.
    store.obtain({session->id()}, "10.0.0.1");
    store.showRequest(*session, 50123, "Ann");

    EXPECT_EQ(recorder.grid.cell(3, 1), QStringLiteral("50123"));
    EXPECT_EQ(recorder.grid.cell(4, 1), QStringLiteral("Ann"));
    EXPECT_EQ(recorder.grid.cell(5, 1), QStringLiteral("13.12.2024 21:46:10"));
}

// end returns true only for the call that actually ends the session. Later calls to endIdle and
// endAll skip sessions that have already ended, so each start gets exactly one end line.
TEST_F(SessionStoreTest, TheEndEventRunsExactlyOnceWhateverEndsTheSession) {
    SessionStore store = makeStore();
    const auto a = store.obtain({}, "10.0.0.1").session;
    const auto b = store.obtain({}, "10.0.0.2").session;

    EXPECT_TRUE(store.end(a->id()));
    EXPECT_FALSE(store.end(a->id()));
    // 240001 ms is one millisecond over the 240000 ms time-out, so b counts as idle.
    clock.advanceMs(240001);
    store.endIdle();
    store.endAll();

    EXPECT_EQ(recorder.countStartingWith("... session ended at 10.0.0.1"), 1);
    EXPECT_EQ(recorder.countStartingWith("... session ended at 10.0.0.2"), 1);
    EXPECT_TRUE(recorder.takenRows().isEmpty());
    EXPECT_EQ(store.count(), 0);
}

// Idle time runs from a session's latest request, and a session ends only when that time is
// strictly greater than the time-out.
TEST_F(SessionStoreTest, OnlySessionsIdleLongerThanTheTimeOutEnd) {
    SessionStore store = makeStore();
    const auto idle = store.obtain({}, "10.0.0.1").session;
    const auto busy = store.obtain({}, "10.0.0.2").session;
    // busy is refreshed halfway through, at 120 s. After the next 120 s, idle has waited exactly
    // 240000 ms and busy 120000 ms.
    clock.advanceMs(120000);
    store.obtain({busy->id()}, "10.0.0.2");
    clock.advanceMs(120000);

    store.endIdle();
    EXPECT_EQ(store.count(), 2) << "exactly the time-out is not more than it";
    // idle has now waited 240001 ms and ends; busy, at 120001 ms, stays.
    clock.advanceMs(1);
    store.endIdle();
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(store.obtain({busy->id()}, "10.0.0.2").session, busy);
    EXPECT_TRUE(store.obtain({idle->id()}, "10.0.0.1").created);
}

// Sessions are held by shared_ptr. end drops the store's reference, and the session lives on as
// long as a request still holds one.
TEST_F(SessionStoreTest, AnEndedSessionStaysUsableUntilItsLastRequestLetsGo) {
    SessionStore store = makeStore();
    std::shared_ptr<WebSession> inRequest = store.obtain({}, "10.0.0.1").session;
    const std::weak_ptr<WebSession> watch = inRequest;
    store.end(inRequest->id());

    inRequest->set("Status", "still answering");
    EXPECT_EQ(inRequest->value("Status"), QStringLiteral("still answering"));
    EXPECT_FALSE(watch.expired());
    inRequest.reset();
    // Releasing the request's pointer destroys the session, so the store kept no other reference
    // after end.
    EXPECT_TRUE(watch.expired());
}

// Twenty threads call obtain at the same time. The sorted rows must be exactly 1 to 20, so no row
// is given out twice and none is skipped.
TEST_F(SessionStoreTest, SessionsCreatedAtTheSameMomentGetDifferentRows) {
    SessionStore store = makeStore();
    constexpr int Threads = 20;
    std::atomic<int> done{0};
    std::vector<int> rows(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            rows[t] = store.obtain({}, QString("10.0.0.%1").arg(t)).session->row();
            ++done;
        });
    // The main thread keeps processing events, so posts from the workers are carried out, and it
    // joins only after every worker has counted itself done.
    ASSERT_TRUE(ProcessEventsUntil([&] { return done == Threads; }));
    for (std::thread& thread : threads)
        thread.join();

    std::sort(rows.begin(), rows.end());
    for (int i = 0; i < Threads; ++i)
        EXPECT_EQ(rows[i], i + 1);
    EXPECT_EQ(recorder.takenRows().size(), Threads);
}

// A 1000 ms time-out and a 1001 ms advance make the only session idle. Nothing here calls endIdle,
// so the cleaner's own thread must end the session.
TEST_F(SessionStoreTest, TheCleanerEndsIdleSessionsOnItsOwnThread) {
    SessionStore store = makeStore(1000);
    store.obtain({}, "10.0.0.1");
    SessionCleaner cleaner(store);
    cleaner.start();
    clock.advanceMs(1001);

    // The end happens on another thread, so both the count and the log line are polled while
    // events are processed.
    EXPECT_TRUE(ProcessEventsUntil([&] { return store.count() == 0; }));
    EXPECT_TRUE(ProcessEventsUntil(
        [&] { return recorder.countStartingWith("... session ended at 10.0.0.1") == 1; }));
    cleaner.stop();
}

// A time-out of zero reports sessions as disabled, while a positive time-out such as 1000 ms
// enables them.
TEST_F(SessionStoreTest, ATimeOutOfZeroSwitchesSessionsOff) {
    EXPECT_FALSE(makeStore(0).enabled());
    EXPECT_TRUE(makeStore(1000).enabled());
}

} // namespace
