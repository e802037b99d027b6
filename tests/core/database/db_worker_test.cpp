/*
 * Checks the worker that runs database jobs on a thread of its own and tells watched queries when
 * their tables have changed. Tests submit jobs, await the results and let the event loop turn,
 * because announcements and new query runs arrive through it. Writes that follow closely count as
 * one burst and cause one announcement. The last tests deal with the end of a worker: closing,
 * shutdown with jobs still queued, and a process that ends in the middle of a job.
 */
#include "core/database/db_worker.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace velkaris;
using test::syncWait;

namespace {

// A type of the tests' own, so that catching it proves an exception crosses the threads without
// being turned into another type.
class Marker : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Worker : ::testing::Test {
    test::TempDir dir;
    // The function that opens the connection holds its own copy of the path, so it doesn't depend
    // on when the worker calls it.
    DbWorker db{[path = dir.file(QStringLiteral("w.db"))] {
        auto c = SqlConnection::open(path);
        c->exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                               "CREATE TABLE tags (name TEXT UNIQUE)"));
        return c;
    }};

    QCoro::Task<int> insertNote(int i) {
        return db.execute(insertSql(), {QString::number(i)});
    }
    static QString insertSql() { return QStringLiteral("INSERT INTO notes (body) VALUES (?)"); }

    std::shared_ptr<WatchedQuery<qint64>> watchNoteCount() {
        return db.watch<qint64>([](SqlConnection& c) {
            return std::get<std::int64_t>(*c.scalar(QStringLiteral("SELECT count(*) FROM notes")));
        });
    }

    // Gives up after 200 rounds without failing the test, so callers must check runCount()
    // themselves afterwards.
    void waitForRuns(const WatchedQuery<qint64>& q, int runs) {
        for (int i = 0; i < 200 && q.runCount() < runs; ++i)
            test::pumpEvents(5);
    }
};

} // namespace

TEST_F(Worker, RunsJobsInOrderOnItsOwnThreadAndHandsBackResults) {
    QThread* ui = QThread::currentThread();
    std::vector<int> order;
    // All five jobs are submitted before the first is awaited, so they really queue up. The vector
    // order is written by the worker and read only after all have been awaited, which is why it
    // needs no lock.
    std::vector<QCoro::Task<QThread*>> jobs;
    for (int i = 0; i < 5; ++i) {
        jobs.push_back(db.run([&order, i](SqlConnection&) {
            order.push_back(i);
            return QThread::currentThread();
        }));
    }
    for (auto& job : jobs)
        EXPECT_NE(syncWait(std::move(job)), ui);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(db.pendingJobs(), 0);
}

TEST_F(Worker, FailuresReachTheAwaitingCallerWithTheirOwnType) {
    EXPECT_THROW(syncWait(db.run([](SqlConnection&) -> int { throw Marker("boom"); })), Marker);
    try {
        // Both rows come from one statement, so the second breaks the UNIQUE rule within a single
        // job.
        syncWait(
            db.execute(QStringLiteral("INSERT INTO tags VALUES ('A'), ('A')")));
        FAIL();
    } catch (const SqlException& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("UNIQUE")));
    }
    // The worker goes on after a failure.
    EXPECT_EQ(syncWait(db.query(QStringLiteral("SELECT 7"))).size(), 1u);
}

TEST_F(Worker, ATransactionIsOneJobThatRollsBackWhole) {
    EXPECT_THROW(syncWait(db.transaction(
                     [](SqlConnection& c) {
                         c.execute(QStringLiteral("INSERT INTO notes (body) VALUES ('kept?')"));
                         // The insert before this has already succeeded, so the count of 0 below
                         // shows that it was undone.
                         throw Marker("half way");
                     })),
                 Marker);
    const auto rows = syncWait(db.query(QStringLiteral("SELECT count(*) FROM notes")));
    EXPECT_EQ(std::get<std::int64_t>(rows.at(0).values.at(0)), 0);

    const int id = syncWait(db.transaction(
        [](SqlConnection& c) {
            c.execute(QStringLiteral("INSERT INTO notes (body) VALUES ('a')"));
            return static_cast<int>(c.lastInsertRowId());
        }));
    // The row that was rolled back left no trace in the numbering either: the first row that stays
    // gets id 1.
    EXPECT_EQ(id, 1);
}

TEST_F(Worker, ABurstOfWritesSubmittedTogetherReRunsAWatchedQueryOnce) {
    auto watched = watchNoteCount();
    waitForRuns(*watched, 1);
    // The first run happens without any write and reads 0 rows; the tests count further runs from
    // here.
    ASSERT_EQ(watched->runCount(), 1);
    EXPECT_EQ(watched->state().value(), 0);

    QSignalSpy announced(&db, &DbWorker::tablesChanged);
    std::vector<QCoro::Task<int>> writes;
    // The writes are all queued before any is awaited, so the worker has more to do until the last
    // one ends.
    for (int i = 0; i < 20; ++i)
        writes.push_back(insertNote(i));
    for (auto& w : writes)
        syncWait(std::move(w));
    waitForRuns(*watched, 2);
    // Extra turns of the event loop after the second run, so that a third run or a late
    // announcement would show up in the counts.
    test::pumpEvents(30);
    EXPECT_EQ(watched->runCount(), 2);
    EXPECT_EQ(watched->state().value(), 20);
    EXPECT_EQ(announced.count(), 1);
}

TEST_F(Worker, WritesAwaitedOneAfterAnotherAlsoCountAsOneBurst) {
    auto watched = watchNoteCount();
    waitForRuns(*watched, 1);
    auto twenty = [this]() -> QCoro::Task<> {
        // Each write is submitted only after the one before has been answered, so the queue runs
        // empty between them. That gap must not end the burst.
        for (int i = 0; i < 20; ++i)
            co_await insertNote(i);
    };
    syncWait(twenty());
    waitForRuns(*watched, 2);
    test::pumpEvents(30);
    EXPECT_EQ(watched->runCount(), 2);
    EXPECT_EQ(watched->state().value(), 20);
}

TEST_F(Worker, AWriterWhoseBurstIsOverCanHaveItAnnouncedAtOnce) {
    QSignalSpy announced(&db, &DbWorker::tablesChanged);
    std::vector<int> seen;
    // Takes what it needs as parameters, which a coroutine copies into its own frame, and so
    // doesn't depend on captures in the lambda.
    auto write = [](Worker* self, QSignalSpy* spy, std::vector<int>* seen) -> QCoro::Task<> {
        co_await self->insertNote(1);
        // A job still under way belongs to the burst: nothing yet.
        auto reading = self->db.query(QStringLiteral("SELECT 1"));
        // The read above hasn't been awaited yet, so this call must announce nothing and seen gets
        // 0.
        self->db.announceChanges();
        seen->push_back(int(spy->count()));
        co_await std::move(reading);
        // With the read finished nothing is under way, and the announcement comes within this
        // call: seen gets 1 without a turn of the event loop.
        self->db.announceChanges();
        seen->push_back(int(spy->count()));
    };
    syncWait(write(this, &announced, &seen));
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    test::pumpEvents(30);
    ASSERT_EQ(announced.count(), 1) << "not once more on the next turn";
    EXPECT_EQ(announced.at(0).at(0).value<QSet<QString>>(), (QSet<QString>{QStringLiteral("notes")}));
}

TEST_F(Worker, WritesToOtherTablesLeaveAWatchedQueryAlone) {
    auto watched = watchNoteCount();
    waitForRuns(*watched, 1);
    QSignalSpy announced(&db, &DbWorker::tablesChanged);
    syncWait(db.execute(QStringLiteral("INSERT INTO tags VALUES ('WORK')")));
    // A read changes no table and so adds no announcement; the one counted below is from the
    // insert into tags.
    syncWait(db.query(QStringLiteral("SELECT * FROM notes")));
    test::pumpEvents(30);
    EXPECT_EQ(watched->runCount(), 1);
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.at(0).at(0).value<QSet<QString>>(), (QSet<QString>{QStringLiteral("tags")}));
}

TEST_F(Worker, AFailedWriteThatChangedRowsIsStillAnnounced) {
    QSignalSpy announced(&db, &DbWorker::tablesChanged);
    // run() opens no transaction, so the first insert stays although the second statement fails.
    // Lists that show notes would be out of date without an announcement.
    EXPECT_THROW(syncWait(db.run(
                     [](SqlConnection& c) {
                         c.execute(QStringLiteral("INSERT INTO notes (body) VALUES ('first')"));
                         c.execute(QStringLiteral("INSERT INTO nowhere VALUES (1)"));
                     })),
                 SqlException);
    test::pumpEvents(20);
    EXPECT_EQ(announced.count(), 1);
}

TEST_F(Worker, AWatchedQueryKeepsItsLastValueWhenARunFails) {
    // Set by the test and read by the query on the worker's thread, hence atomic. The query holds
    // a share of it, so it lives as long as the query does.
    auto flaky = std::make_shared<std::atomic<bool>>(false);
    auto watched = db.watch<int>([flaky](SqlConnection&) {
        if (flaky->load())
            throw Marker("gone");
        return 42;
    });
    for (int i = 0; i < 100 && watched->runCount() < 1; ++i)
        test::pumpEvents(5);
    // Must come before the insert, because it is the insert that makes the query run again.
    flaky->store(true);
    syncWait(insertNote(1));
    for (int i = 0; i < 100 && watched->runCount() < 2; ++i)
        test::pumpEvents(5);
    // The error and the last good value stand side by side, so a list can go on showing 42 while
    // it reports the failure.
    EXPECT_TRUE(watched->state().hasError());
    EXPECT_EQ(watched->state().value(), 42);
}

TEST_F(Worker, JobsAfterCloseFail) {
    syncWait(db.query(QStringLiteral("SELECT 1")));
    syncWait(db.close());
    EXPECT_THROW(syncWait(db.query(QStringLiteral("SELECT 1"))), DatabaseClosedException);
}

// Lists learn from SQLite what each job changed: rows a foreign-key cascade
// removes refresh the lists that read them, though no writer named them.
TEST(WorkerChangeTracking, ACascadeDeleteRefreshesTheListsThatReadTheChildTable) {
    test::TempDir dir;
    DbWorker db([path = dir.file(QStringLiteral("c.db"))] {
        auto c = SqlConnection::open(path);
        // SQLite ignores foreign keys unless each connection turns them on; without this line the
        // delete below would leave the rows in parts.
        c->exec(QStringLiteral("PRAGMA foreign_keys = ON;"
                               "CREATE TABLE notes (id INTEGER PRIMARY KEY);"
                               "CREATE TABLE parts (note_id INTEGER REFERENCES notes (id) ON DELETE CASCADE);"
                               "CREATE TABLE other (x INTEGER);"
                               "INSERT INTO notes VALUES (1); INSERT INTO parts VALUES (1), (1)"));
        return c;
    });
    auto parts = db.watch<qint64>([](SqlConnection& c) {
        return std::get<std::int64_t>(*c.scalar(QStringLiteral("SELECT count(*) FROM parts")));
    });
    for (int i = 0; i < 200 && parts->runCount() < 1; ++i)
        test::pumpEvents(5);
    ASSERT_EQ(parts->state().value(), 2);
    // The query never declared this table; the worker found it out from the run itself.
    EXPECT_EQ(parts->reads(), (TableSet{QStringLiteral("parts")}));

    syncWait(db.execute(QStringLiteral("INSERT INTO other VALUES (1)")));
    test::pumpEvents(30);
    EXPECT_EQ(parts->runCount(), 1) << "a write elsewhere leaves the list alone";

    // The statement names only notes, but the cascade removes both rows of parts. The count going
    // from 2 to 0 shows that the list followed.
    syncWait(db.execute(QStringLiteral("DELETE FROM notes WHERE id = 1")));
    for (int i = 0; i < 200 && parts->runCount() < 2; ++i)
        test::pumpEvents(5);
    EXPECT_EQ(parts->runCount(), 2);
    EXPECT_EQ(parts->state().value(), 0);
}

TEST_F(Worker, ShutdownRunsTheQueuedWritesAndRefusesLaterJobs) {
    // Not awaited before the shutdown, so the job may still be waiting in the queue. It must run
    // all the same, and its result can be collected afterwards.
    auto queued = insertNote(1);
    db.shutdown();
    EXPECT_EQ(syncWait(std::move(queued)), 1);
    EXPECT_THROW(syncWait(db.query(QStringLiteral("SELECT 1"))), DatabaseClosedException);
    // A new connection reads the file itself, which shows that the row reached the disk and not
    // just the caller.
    auto reopened = SqlConnection::open(dir.file(QStringLiteral("w.db")));
    EXPECT_EQ(std::get<std::int64_t>(*reopened->scalar(QStringLiteral("SELECT count(*) FROM notes"))), 1);
}

// A worker whose owner never lets go of it (a task that never resumed at the
// end of the run) must not outlive the application object: the connection's
// last steps use the program's static objects. The child leaves such a
// worker in the middle of a job; the job has to end before the child does.
const char kWorkerLeftBehindEnv[] = "VELKARIS_TEST_WORKER_LEFT_BEHIND";

TEST(WorkerLeftBehind, ChildEndsWithAJobUnderWay) {
    const QString marker = qEnvironmentVariable(kWorkerLeftBehindEnv);
    if (marker.isEmpty())
        GTEST_SKIP() << "runs only as the child of the test below";
    // Allocated and never deleted, so the worker's destructor can't run through this pointer and
    // the end of the process has to deal with the worker.
    auto* neverReleased = new std::shared_ptr<DbWorker>(
        std::make_shared<DbWorker>([] { return SqlConnection::open(QStringLiteral(":memory:")); }));
    (*neverReleased)->submit(
        [marker](SqlConnection& c) {
            // Keeps the job busy long after the test function has returned, so the process starts
            // to end while it runs.
            QThread::msleep(300);
            c.exec(QStringLiteral("CREATE TABLE t (x)"));
            // Created as the last step of the job: if the marker exists, the sleep and the SQL
            // statement before it are over.
            QFile file(marker);
            if (file.open(QIODevice::WriteOnly))
                file.close();
        },
        {});
}

TEST(WorkerLeftBehind, ItsJobEndsBeforeTheProcessDoes) {
    test::TempDir dir;
    const QString marker = dir.file(QStringLiteral("job-ended"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWorkerLeftBehindEnv), marker);
    child.setProcessEnvironment(env);
    // Starts this same test program again, limited to the one test above.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=WorkerLeftBehind.ChildEndsWithAJobUnderWay")});
    ASSERT_TRUE(child.waitForFinished(60000));
    // A crash at exit, a failed test and a job cut short are told apart here: the first shows in
    // the exit status, the second in the exit code, the third in the missing marker.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(marker));
}
