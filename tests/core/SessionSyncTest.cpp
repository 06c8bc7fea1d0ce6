/*
 * Tests wct_SessionSync::Post, which delivers a record of session fields to a
 * SessionSyncReceiver's synced signal on the main thread, and SessionGrid::apply, which turns such
 * records into rows of text cells. A post made on the main thread is delivered before Post
 * returns. A post made on a worker blocks that worker until the main thread's event loop has run
 * the handler, so these tests spin processEventsUntil while workers post. With no receiver, Post
 * returns without effect. One test carries a ThreadLog record into EventLog, and the grid tests
 * cover opening, updating, clearing and the bounds of the session rows.
 */
#include "core/SessionSync.h"
#include "TempFolder.h"
#include "core/EventLog.h"
#include "core/SessionGrid.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Fixed times let the formatted grid cells and the log line be compared as literal text.
const QDateTime Started(QDate(2024, 12, 13), QTime(21, 45, 10));
const QDateTime LastAccess(QDate(2024, 12, 13), QTime(21, 47, 3));

// Only Kind and Text matter for a log line; the row is 0 and the other fields stay empty.
void postLog(const QString& text) {
    wct_SessionSync::Post(SessionSyncKind::ThreadLog, 0, {}, {}, {}, {}, {}, {}, text);
}

// Runs the main thread's event loop until done holds; the deadline only stops a broken build
// from hanging the run.
template <typename Done> void processEventsUntil(Done done) {
    // 30000 ms.
    const QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Nothing is asserted: the worker can only be joined if its Post returns without waiting for a
// handler, since no event loop runs here.
TEST(SessionSyncTest, PostWithoutAReceiverDoesNothing) {
    postLog(QStringLiteral("nobody listens"));
    std::thread worker([] { postLog(QStringLiteral("nobody listens here either")); });
    worker.join();
}

// No event loop runs before the check, so a size of 1 shows that the handler ran inside Post.
TEST(SessionSyncTest, PostCarriesEveryFieldAndRunsAtOnceOnTheMainThread) {
    SessionSyncReceiver receiver;
    std::vector<wct_SessionSync> received;
    QObject::connect(&receiver, &SessionSyncReceiver::synced,
                     [&](const wct_SessionSync& sync) { received.push_back(sync); });

    wct_SessionSync::Post(SessionSyncKind::RowUpdated, 7, Started, QStringLiteral("S1"),
                          QStringLiteral("192.168.1.20"), QStringLiteral("50123"),
                          QStringLiteral("guard"), LastAccess, QStringLiteral("text"));

    ASSERT_EQ(received.size(), 1u);
    const wct_SessionSync& sync = received.front();
    EXPECT_EQ(sync.Kind, SessionSyncKind::RowUpdated);
    EXPECT_EQ(sync.Row, 7);
    EXPECT_EQ(sync.Started, Started);
    EXPECT_EQ(sync.SessionID, QStringLiteral("S1"));
    EXPECT_EQ(sync.RemoteIP, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(sync.Port, QStringLiteral("50123"));
    EXPECT_EQ(sync.UserName, QStringLiteral("guard"));
    EXPECT_EQ(sync.LastAccess, LastAccess);
    EXPECT_EQ(sync.Text, QStringLiteral("text"));
}

// workerWasWaiting records that returned was still false while the handler ran, which shows the
// worker's Post had not yet come back.
TEST(SessionSyncTest, PostFromAWorkerWaitsUntilTheMainThreadRanIt) {
    SessionSyncReceiver receiver;
    std::atomic<bool> returned{false};
    bool ranOnMainThread = false;
    bool workerWasWaiting = false;
    QObject::connect(&receiver, &SessionSyncReceiver::synced, [&](const wct_SessionSync&) {
        ranOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        workerWasWaiting = !returned.load();
    });

    std::thread worker([&] {
        postLog(QStringLiteral("from the worker"));
        returned = true;
    });
    // Without this loop the worker's Post would never be served, and the join below would block.
    processEventsUntil([&] { return returned.load(); });
    worker.join();

    EXPECT_TRUE(ranOnMainThread);
    EXPECT_TRUE(workerWasWaiting);
}

// Each of four threads posts 50 records, with its thread index in Row and a sequence number in
// Text. The inside counter catches a handler starting while another one runs. Each thread's
// numbers must arrive as 0 to 49; how posts from different threads interleave is not checked.
TEST(SessionSyncTest, PostsFromSeveralThreadsRunOneAfterAnotherInOrder) {
    constexpr int Threads = 4;
    constexpr int PostsEach = 50;
    SessionSyncReceiver receiver;
    int inside = 0;
    bool overlapped = false;
    std::vector<std::vector<int>> seen(Threads);
    QObject::connect(&receiver, &SessionSyncReceiver::synced, [&](const wct_SessionSync& sync) {
        overlapped |= ++inside > 1;
        seen[sync.Row].push_back(sync.Text.toInt());
        --inside;
    });

    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([t, &finished] {
            for (int i = 0; i < PostsEach; ++i)
                wct_SessionSync::Post(SessionSyncKind::ThreadLog, t, {}, {}, {}, {}, {}, {},
                                      QString::number(i));
            ++finished;
        });
    processEventsUntil([&] { return finished.load() == Threads; });
    for (std::thread& worker : workers)
        worker.join();

    EXPECT_FALSE(overlapped);
    std::vector<int> inOrder(PostsEach);
    for (int i = 0; i < PostsEach; ++i)
        inOrder[i] = i;
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(seen[t], inOrder) << "thread " << t;
}

TEST(SessionSyncTest, AThreadLogLineReachesTheEventLogView) {
    SessionSyncReceiver receiver;
    TempFolder tmp;
    // The clock always returns Started, and the German locale sets the day.month.year date format
    // in the expected line.
    EventLog log([] { return Started; }, QLocale(QLocale::German, QLocale::Germany));
    log.open(tmp.path(), 100);
    QObject::connect(&receiver, &SessionSyncReceiver::synced, [&](const wct_SessionSync& sync) {
        if (sync.Kind == SessionSyncKind::ThreadLog)
            log.writeThreadLine(sync.Text);
    });
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        postLog(QStringLiteral("connection from 192.168.1.20"));
        returned = true;
    });
    processEventsUntil([&] { return returned.load(); });
    worker.join();

    // Log lines are the time stamp, " > ", a kind tag and the text; the file ends each line with
    // CRLF in the local 8-bit encoding.
    const QString line = QStringLiteral("13.12.2024 21:45:10 > THR: connection from 192.168.1.20");
    EXPECT_EQ(log.view(), QStringList{line});
    EXPECT_EQ(tmp.read(QStringLiteral("Log-Engine.txt")), line.toLocal8Bit() + "\r\n");
}

// Every field is filled, so the grid tests can see which ones a kind of record copies; Text is
// never shown in the grid.
wct_SessionSync syncOf(SessionSyncKind kind, int row) {
    wct_SessionSync sync;
    sync.Kind = kind;
    sync.Row = row;
    sync.Started = Started;
    sync.SessionID = QStringLiteral("A1b2C3");
    sync.RemoteIP = QStringLiteral("192.168.1.20");
    sync.Port = QStringLiteral("50123");
    sync.UserName = QStringLiteral("guard");
    sync.LastAccess = LastAccess;
    sync.Text = QStringLiteral("not for the grid");
    return sync;
}

// Collects the cells of one row in column order, so a whole row can be compared at once.
QStringList rowOf(const SessionGrid& grid, int row) {
    QStringList cells;
    for (int column = 0; column < SessionGrid::ColumnCount; ++column)
        cells << grid.cell(column, row);
    return cells;
}

// RowOpened fills only start time, session ID and remote address, while RowUpdated fills all six
// columns. ThreadLog leaves the row alone and emits nothing, which is why only three rowChanged
// signals are expected. RowCleared empties every cell.
TEST(SessionGridTest, ASessionRowOpensUpdatesAndClears) {
    SessionGrid grid;
    std::vector<int> changed;
    QObject::connect(&grid, &SessionGrid::rowChanged, [&](int row) { changed.push_back(row); });

    grid.apply(syncOf(SessionSyncKind::RowOpened, 3));
    EXPECT_EQ(rowOf(grid, 3),
              (QStringList{"13.12.2024 21:45:10", "A1b2C3", "192.168.1.20", "", "", ""}));

    grid.apply(syncOf(SessionSyncKind::RowUpdated, 3));
    EXPECT_EQ(rowOf(grid, 3), (QStringList{"13.12.2024 21:45:10", "A1b2C3", "192.168.1.20", "50123",
                                           "guard", "13.12.2024 21:47:03"}));

    grid.apply(syncOf(SessionSyncKind::ThreadLog, 3));
    EXPECT_EQ(rowOf(grid, 3)[1], QStringLiteral("A1b2C3"));

    grid.apply(syncOf(SessionSyncKind::RowCleared, 3));
    EXPECT_EQ(rowOf(grid, 3), QStringList(SessionGrid::ColumnCount, QString()));
    EXPECT_EQ(changed, (std::vector<int>{3, 3, 3}));
}

// Row 0 holds headings and rows 21 and up do not exist, so a record for these rows, or a negative
// one, changes no cell and emits nothing.
TEST(SessionGridTest, RowsOutsideTheSessionRowsAreIgnored) {
    SessionGrid grid;
    grid.setCell(0, 0, QStringLiteral("Started"));
    int changes = 0;
    QObject::connect(&grid, &SessionGrid::rowChanged, [&](int) { ++changes; });

    for (const int row : {-1, 0, 21, 100}) {
        grid.apply(syncOf(SessionSyncKind::RowOpened, row));
        grid.apply(syncOf(SessionSyncKind::RowCleared, row));
    }
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(grid.cell(0, 0), QStringLiteral("Started"));
    EXPECT_EQ(grid.cell(1, 0), QString());
    // Column 6 and row 21 lie outside the grid, so these reads return empty text.
    EXPECT_EQ(grid.cell(6, 1), QString());
    EXPECT_EQ(grid.cell(0, 21), QString());
}

TEST(SessionGridTest, ClearSessionRowsFreesEveryRowButKeepsTheHeadings) {
    SessionGrid grid;
    grid.setCell(0, 0, QStringLiteral("Started"));
    for (int row = 1; row < SessionGrid::RowCount; ++row)
        grid.apply(syncOf(SessionSyncKind::RowOpened, row));
    std::vector<int> changed;
    QObject::connect(&grid, &SessionGrid::rowChanged, [&](int row) { changed.push_back(row); });

    grid.clearSessionRows();

    EXPECT_EQ(grid.cell(0, 0), QStringLiteral("Started"));
    for (int row = 1; row < SessionGrid::RowCount; ++row)
        EXPECT_EQ(grid.cell(0, row), QString()) << row;
    // One rowChanged per session row: rows 1 to 20.
    EXPECT_EQ(changed.size(), 20u);
}

} // namespace
