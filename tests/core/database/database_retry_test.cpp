/*
 * Checks which database failures are tried again, how often and after what pauses. A table of
 * cases drives runDatabaseWithRetry() with an action that fails a set number of times and a pause
 * function that only takes notes, so no time passes. The remaining tests use real pauses, sample
 * error texts and a database file that is really locked.
 */
#include "core/database/database_retry.h"
#include "core/database/sql_connection.h"
#include "support/test_support.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace velkaris;
using test::syncWait;

namespace {

struct RetryCase {
    const char* name;
    std::vector<QString> failures; // one per failing attempt, then success
    bool succeeds;
    int attempts;
    // One pause before each new attempt, so there is always one fewer than attempts.
    std::vector<int> pausesMs;
};

class Retry : public ::testing::TestWithParam<RetryCase> {};

} // namespace

TEST_P(Retry, RetriesOnlyLockFailuresWithGrowingPauses) {
    const RetryCase& c = GetParam();
    int attempts = 0;
    std::vector<int> pauses;
    auto action = [&]() -> QCoro::Task<int> {
        // Counts every call, so the first failures.size() attempts throw their own text and the
        // next one succeeds.
        const int attempt = attempts++;
        if (attempt < static_cast<int>(c.failures.size())) {
            // The codes are plain SQLITE_ERROR in every case, so a lock failure can be recognised
            // only by its text.
            throw SqlException(SQLITE_ERROR, SQLITE_ERROR, c.failures[static_cast<size_t>(attempt)]);
        }
        co_return 99;
    };
    auto recordPause = [&](std::chrono::milliseconds ms) -> QCoro::Task<> {
        pauses.push_back(static_cast<int>(ms.count()));
        co_return;
    };
    auto task = runDatabaseWithRetry(action, recordPause);
    if (c.succeeds) {
        EXPECT_EQ(syncWait(std::move(task)), 99);
    } else {
        try {
            syncWait(std::move(task));
            FAIL() << "expected the failure to reach the caller";
        } catch (const SqlException& e) {
            // When the attempts run out, the caller gets the last failure, here SQLITE_BUSY: held,
            // and not the first.
            EXPECT_EQ(QString::fromUtf8(e.what()), c.failures.back());
        }
    }
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_EQ(pauses, c.pausesMs);
}

// The pauses double: 80, 160, 320. The fourth failure ends the attempts with no further pause, and
// a failed constraint ends them at once, since trying again can't help.
INSTANTIATE_TEST_SUITE_P(
    Cases, Retry,
    ::testing::Values(
        RetryCase{"at_once", {}, true, 1, {}},
        RetryCase{"locked_twice", {"Database Is Locked", "database is LOCKED"}, true, 3, {80, 160}},
        RetryCase{"always_locked",
                  {"database is locked", "database is locked", "database is locked", "SQLITE_BUSY: held"},
                  false,
                  4,
                  {80, 160, 320}},
        RetryCase{"constraint", {"UNIQUE constraint failed: tags.name"}, false, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RetryTiming, WaitsForRealBetweenAttempts) {
    int attempts = 0;
    QElapsedTimer timer;
    timer.start();
    auto action = [&]() -> QCoro::Task<> {
        // Not a SqlException: the text alone is enough for a new attempt with any exception type.
        if (attempts++ < 2)
            throw std::runtime_error("database is locked");
        co_return;
    };
    syncWait(runDatabaseWithRetry(action));
    EXPECT_EQ(attempts, 3);
    // 80 + 160 ms; coarse timers may fire up to 5 % early.
    EXPECT_GE(timer.elapsed(), 228);
}

TEST(RetryTiming, RecognisesLockFailuresByTheirText) {
    for (const char* text :
         {"database is locked", "SqliteException(5): SQLITE_BUSY", "database table is locked"}) {
        EXPECT_TRUE(isDatabaseLockedError(QString::fromLatin1(text))) << text;
    }
    // The last text contains the word locked only as the name of a table, so searching for that
    // word alone would be wrong.
    for (const char* text : {"UNIQUE constraint failed", "disk I/O error", "no such table: locked"}) {
        EXPECT_FALSE(isDatabaseLockedError(QString::fromLatin1(text))) << text;
    }
    // A null exception pointer is no lock failure and must not be rethrown.
    EXPECT_FALSE(isDatabaseLockedError(std::exception_ptr()));
}

TEST(RetryTiming, ARealBusyDatabaseIsALockFailure) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("busy.db"));
    auto holder = SqlConnection::open(path);
    // The exclusive transaction stays open, so this connection keeps its lock while the other one
    // tries to write.
    holder->exec(QStringLiteral("CREATE TABLE t (a); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1)"));
    auto other = SqlConnection::open(path);
    try {
        other->execute(QStringLiteral("INSERT INTO t VALUES (2)"));
        FAIL();
    } catch (const SqlException& e) {
        EXPECT_TRUE(isDatabaseLockedError(std::current_exception()));
        EXPECT_TRUE(e.isBusyOrLocked());
    }
    holder->exec(QStringLiteral("ROLLBACK"));
}
