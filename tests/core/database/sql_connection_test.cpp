#include "core/database/sql_connection.h"
#include "core/database/sql_deferred_flush.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

class InnerFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Connection : ::testing::Test {
    test::TempDir dir;
    std::unique_ptr<SqlConnection> c = [this] {
        auto conn = SqlConnection::open(dir.file(QStringLiteral("c.db")));
        conn->exec(QStringLiteral("PRAGMA foreign_keys = ON;"
                                  "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT UNIQUE);"
                                  "CREATE TABLE parts (id INTEGER PRIMARY KEY, "
                                  "  note_id INTEGER NOT NULL REFERENCES notes (id) ON DELETE CASCADE);"
                                  "CREATE TABLE other (x INTEGER)"));
        return conn;
    }();

    void add(const char* body) {
        c->execute(QStringLiteral("INSERT INTO notes (body) VALUES (?)"), {QString::fromLatin1(body)});
    }
    QStringList bodies() {
        QStringList out;
        for (const auto& row : c->query(QStringLiteral("SELECT body FROM notes ORDER BY id")))
            out << std::get<QString>(row.values.at(0));
        return out;
    }
};

} // namespace

TEST_F(Connection, ACaughtFailureInAnInnerTransactionLeavesTheOuterOneWhole) {
    c->transaction([&] {
        add("before");
        try {
            c->transaction([&] {
                add("inner");
                throw InnerFailure("inner failure");
            });
        } catch (const InnerFailure&) {
        }
        // A statement error inside the inner one is caught the same way.
        try {
            c->transaction([&] { add("before"); });
        } catch (const SqlException&) {
        }
        EXPECT_EQ(c->transactionDepth(), 1);
        add("after");
    });
    EXPECT_EQ(bodies(), (QStringList{"before", "after"}));
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(c->transactionDepth(), 0);
}

TEST_F(Connection, AnOuterFailureRollsBackWhatInnerTransactionsCommitted) {
    EXPECT_THROW(c->transaction([&] {
        add("outer");
        c->transaction([&] { add("inner"); });
        throw InnerFailure("outer failure");
    }),
                 InnerFailure);
    EXPECT_TRUE(bodies().isEmpty());
    // And the connection is usable as before.
    c->transaction([&] { add("later"); });
    EXPECT_EQ(bodies(), (QStringList{"later"}));
}

TEST_F(Connection, PrepareRefusesMoreThanOneStatement) {
    EXPECT_THROW(c->execute(QStringLiteral("INSERT INTO notes (body) VALUES ('a'); DELETE FROM notes")),
                 SqlException);
    EXPECT_TRUE(bodies().isEmpty()) << "not even the first statement runs";
    // Trailing semicolons, blanks and comments are no second statement.
    c->execute(QStringLiteral("INSERT INTO notes (body) VALUES ('b');  ; -- done\n /* really */"));
    EXPECT_EQ(bodies(), (QStringList{"b"}));
    EXPECT_THROW(c->prepare(QStringLiteral("  -- nothing")), SqlException);
}

TEST_F(Connection, ReportsTheTablesAStatementChangedCascadesAndWholeTableDeletesIncluded) {
    add("a");
    c->execute(QStringLiteral("INSERT INTO parts (note_id) VALUES (1), (1)"));
    c->takeChangedTables();

    c->execute(QStringLiteral("DELETE FROM notes WHERE id = 1"));
    EXPECT_EQ(c->takeChangedTables(), (QSet<QString>{"notes", "parts"}));

    c->execute(QStringLiteral("INSERT INTO other VALUES (1), (2)"));
    c->takeChangedTables();
    // A delete without a condition empties the table in one step.
    c->execute(QStringLiteral("DELETE FROM other"));
    EXPECT_EQ(c->takeChangedTables(), (QSet<QString>{"other"}));
    // A delete that removes nothing changes nothing.
    c->execute(QStringLiteral("DELETE FROM other"));
    c->execute(QStringLiteral("UPDATE notes SET body = 'x' WHERE id = 99"));
    EXPECT_TRUE(c->takeChangedTables().isEmpty());
}

TEST_F(Connection, ReportsTheTablesAQueryRead) {
    c->takeReadTables();
    c->query(QStringLiteral("SELECT count(*) FROM parts"));
    EXPECT_EQ(c->takeReadTables(), (QSet<QString>{"parts"}));
    c->query(QStringLiteral("SELECT n.body FROM notes n WHERE EXISTS (SELECT 1 FROM other)"));
    EXPECT_EQ(c->takeReadTables(), (QSet<QString>{"notes", "other"}));
}

// Statements come back for use again under their text; each use must
// behave as a freshly prepared one.
TEST_F(Connection, AStatementUsedAgainBehavesAsAFreshOne) {
    add("a");
    add("b");
    const QString byId = QStringLiteral("SELECT * FROM notes WHERE id = ?");
    {
        SqlStatement first = c->prepare(byId);
        first.bind(1, std::int64_t(1));
        ASSERT_TRUE(first.step());
        // One of the same text while the first is in use is its own.
        SqlStatement second = c->prepare(byId);
        second.bind(1, std::int64_t(2));
        ASSERT_TRUE(second.step());
        EXPECT_EQ(first.text(1), "a");
        EXPECT_EQ(second.text(1), "b");
    }
    c->takeReadTables();
    {
        // Used again: it reports what it reads and keeps no old binding.
        SqlStatement again = c->prepare(byId);
        EXPECT_EQ(c->takeReadTables(), (QSet<QString>{"notes"}));
        EXPECT_FALSE(again.step());
    }
    // A whole-table delete used again still reports its table.
    for (int round = 0; round < 2; ++round) {
        c->execute(QStringLiteral("INSERT INTO other VALUES (1)"));
        c->takeChangedTables();
        c->execute(QStringLiteral("DELETE FROM other"));
        EXPECT_EQ(c->takeChangedTables(), (QSet<QString>{"other"})) << "round " << round;
    }
    // After a schema change it gives the new columns, named as such.
    c->exec(QStringLiteral("ALTER TABLE notes ADD COLUMN mood TEXT DEFAULT 'calm'"));
    const auto rows = c->query(byId, {std::int64_t(2)});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<QString>(rows[0][QStringLiteral("mood")]), "calm");
    SqlStatement after = c->prepare(byId);
    EXPECT_EQ(after.columnCount(), 3);
}

TEST_F(Connection, AStatementAfterSQLiteEndedTheTransactionDoesNotCommitOnItsOwn) {
    EXPECT_THROW(c->transaction([&] {
        add("first");
        // As a full disk or an I/O error would: SQLite rolls back on its own.
        c->exec(QStringLiteral("ROLLBACK"));
    }),
                 SqlException);
    EXPECT_THROW(c->transaction([&] {
        c->exec(QStringLiteral("ROLLBACK"));
        add("second");
    }),
                 SqlException);
    EXPECT_TRUE(bodies().isEmpty());
    EXPECT_EQ(c->transactionDepth(), 0);
}

// Whether commits wait for the disk: 2 waits on every commit, 1 (in
// write-ahead-log mode) only at checkpoints.
TEST_F(Connection, ADeferredFlushLastsOnlyItsScopeAndOnlyWithTheWriteAheadLog) {
    const auto level = [&] { return std::get<std::int64_t>(*c->scalar(QStringLiteral("PRAGMA synchronous"))); };
    c->exec(QStringLiteral("PRAGMA synchronous = FULL"));
    {
        // A rollback journal keeps waiting on every commit.
        SqlDeferredFlush later(*c);
        EXPECT_EQ(level(), 2);
    }
    ASSERT_EQ(std::get<QString>(*c->scalar(QStringLiteral("PRAGMA journal_mode = WAL"))), QStringLiteral("wal"));
    {
        SqlDeferredFlush later(*c);
        EXPECT_EQ(level(), 1);
        c->transaction([&] { add("deferred"); });
        // A failing step leaves the setting to the scope as well.
        EXPECT_THROW(c->transaction([&] {
            add("rolled back");
            throw InnerFailure("step failed");
        }),
                     InnerFailure);
    }
    EXPECT_EQ(level(), 2);
    c->transaction([&] {
        // Inside a transaction the setting would miss this very commit.
        SqlDeferredFlush later(*c);
        EXPECT_EQ(level(), 2);
    });
    EXPECT_EQ(level(), 2);
    EXPECT_EQ(bodies(), (QStringList{"deferred"}));
}
