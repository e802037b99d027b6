/*
 * Tests what the database's opening hook does to a file: creating the current schema, upgrading
 * old versions, repairing or reporting tables that lack columns, and resetting unverified proofs.
 * The fixture opens a bare connection without the hook, so a test can first load an old schema
 * from a fixture file or break a table, then call open() to run the hook and compare tables, rows,
 * version and log lines. Because open() works on the same connection, calling it again plays a
 * later start. The last tests fill each table with one row and check that wiping the user data
 * empties all of them or none, both directly and as a job on a DbWorker.
 */
#include "core/database/app_database.h"
#include "core/database/table_access.h"
#include "core/debug/velkaris_log.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

using namespace velkaris;

namespace {

// Throws when the file is missing, so a wrong data folder stops the test with a clear message
// instead of running an empty script.
QString fixture(const QString& name) {
    QFile f(QStringLiteral(VELKARIS_TEST_DATA_DIR "/schema/") + name);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("missing fixture " + name).toStdString());
    return QString::fromUtf8(f.readAll());
}

// The members are destroyed in reverse order, so the connection closes before the temporary folder
// holding its file is removed. Keep dir declared before conn.
class SchemaMigrationTest : public ::testing::Test {
protected:
    // The log buffer is shared by the whole process, so it is cleared to let tests compare the
    // complete list of lines. The hook is deliberately not run here, since the tests need a chance
    // to load an old schema first.
    void SetUp() override {
        AppLogBuffer::instance().clear();
        conn = SqlConnection::open(dir.file(QStringLiteral("velkaris.db")));
    }

    // Runs the hook on the connection that is already open. It can be called repeatedly, and after
    // the first run at the current version it takes the path of a routine opening.
    void open() { db.openingHook()(*conn); }
    void load(const QString& name) { conn->exec(fixture(name)); }

    // Keeps only lines tagged "Database", so messages from other parts of the program cannot
    // disturb an exact comparison.
    static QStringList databaseLog() {
        QStringList out;
        for (const auto& e : AppLogBuffer::instance().entries()) {
            if (e.tag == QLatin1String("Database")) out << e.line;
        }
        return out;
    }
    std::int64_t count(const QString& table) {
        return std::get<std::int64_t>(*conn->scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)));
    }
    // Ordered by rowid, which in a new file is the order of creation. Comparing with
    // definedTableNames() therefore also checks that tables are created in the order they are
    // defined.
    QStringList tableNames() {
        QStringList names;
        for (const auto& r : conn->query(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid")))
            names << std::get<QString>(r.values[0]);
        return names;
    }
    QStringList definedTableNames() const {
        QStringList names;
        for (const TableInfo* t : db.allTables()) names << t->tableName();
        return names;
    }
    // Returns the id of the new entry, which the tests use as the foreign key of dependent rows.
    std::int64_t addEntry() {
        const Instant t = Instant::fromSeconds(1700000000);
        return insertInto(*conn, db.entries, EntriesCompanion::insert(QStringLiteral("e"), t, t));
    }

    test::TempDir dir;
    std::unique_ptr<SqlConnection> conn;
    AppDatabase db;
};

TEST_F(SchemaMigrationTest, NewDatabaseGetsTheExactSchemaSilently) {
    open();
    EXPECT_EQ(conn->userVersion(), 18);
    EXPECT_EQ(tableNames(), definedTableNames());
    // Only the sixteen tables: no indexes, views or triggers of our own.
    EXPECT_EQ(std::get<std::int64_t>(*conn->scalar(QStringLiteral(
                  "SELECT count(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"))),
              16);
    // The fixture holds one CREATE statement per line, so splitting at line ends gives one
    // definition per table.
    const QStringList expected = fixture(QStringLiteral("current_schema.sql")).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), 16);
    // Captures the table name from the definition, for example topics from a line that begins with
    // CREATE TABLE "topics".
    static const QRegularExpression nameOf(QStringLiteral("^CREATE TABLE \"([a-z_]+)\""));
    for (const QString& ddl : expected) {
        const QString table = nameOf.match(ddl).captured(1);
        const auto stored = conn->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {table});
        ASSERT_TRUE(stored.has_value()) << table.toStdString();
        // SQLite keeps the text of the CREATE statement, so this comparison covers columns,
        // defaults, constraints and even spacing. A changed definition needs the fixture changed
        // with it.
        EXPECT_EQ(std::get<QString>(*stored), ddl);
    }
    EXPECT_EQ(databaseLog(), QStringList());
    // Foreign keys are a setting of the connection and not of the file, so the hook has to switch
    // them on at each opening.
    EXPECT_EQ(std::get<std::int64_t>(*conn->scalar(QStringLiteral("PRAGMA foreign_keys"))), 1);

    // A routine second opening changes and logs nothing.
    auto again = SqlConnection::open(conn->path());
    // A second connection finds version 18 already stored in the file, so neither creation nor
    // upgrade applies.
    db.openingHook()(*again);
    EXPECT_EQ(databaseLog(), QStringList());
}

TEST_F(SchemaMigrationTest, VersionOneGainsColumnsUuidsAndTheMissingTables) {
    load(QStringLiteral("version_1.sql"));
    open();
    EXPECT_EQ(conn->userVersion(), 18);
    const auto entries = selectWhere(*conn, db.entries, QString(), {}, QStringLiteral("id"));
    ASSERT_EQ(entries.size(), 2u);
    // Matches a random UUID in lower case: the third group starts with the version digit 4 and the
    // fourth with 8, 9, a or b.
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const Entry& e : entries) {
        // An assertion, because the next line dereferences the value.
        ASSERT_TRUE(e.uuid.has_value());
        EXPECT_TRUE(v4.match(*e.uuid).hasMatch()) << e.uuid->toStdString();
        EXPECT_EQ(e.metadata, QString(""));
        EXPECT_FALSE(e.derivedFromEntryId.has_value());
    }
    // The back-fill must make a UUID for each row; a single value applied to the whole table would
    // pass the pattern check but fail here.
    EXPECT_NE(entries[0].uuid, entries[1].uuid);
    EXPECT_EQ(entries[1].source, QStringLiteral("share"));
    EXPECT_EQ(entries[1].updatedAt, Instant::fromSeconds(1700000200));
    EXPECT_EQ(count(QStringLiteral("entry_tags")), 1);

    const QStringList present = tableNames();
    const QStringList defined = definedTableNames();
    // Compared as sets, since tables added by an upgrade are created in another order than in a
    // new file.
    EXPECT_EQ(QSet<QString>(present.begin(), present.end()), QSet<QString>(defined.begin(), defined.end()));
    // The upgrade has no steps for the mind-board tables: the check creates them.
    EXPECT_EQ(databaseLog(), (QStringList{QStringLiteral("[Database] WRN Created missing table entry_views"),
                                          QStringLiteral("[Database] WRN Created missing table topic_views"),
                                          QStringLiteral("[Database] WRN Created missing table topics"),
                                          QStringLiteral("[Database] WRN Created missing table topic_members")}));
}

TEST_F(SchemaMigrationTest, VersionThreeGetsTheFullProofTableAtOnce) {
    load(QStringLiteral("version_3.sql"));
    open();
    EXPECT_EQ(conn->userVersion(), 18);
    // The fifth line of the fixture, index 4, is the definition of entry_proofs. The stored text
    // must equal it exactly, so the table has to be created in its current form.
    const QString expected = fixture(QStringLiteral("current_schema.sql")).split('\n')[4];
    EXPECT_EQ(std::get<QString>(*conn->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'entry_proofs'"))),
              expected);
    const Entry kept = selectWhere(*conn, db.entries).front();
    EXPECT_EQ(kept.metadata, QStringLiteral("line"));
    EXPECT_TRUE(kept.uuid.has_value());
    EXPECT_EQ(selectWhere(*conn, db.attachments).front().fileName, QStringLiteral("a.pdf"));
}

TEST_F(SchemaMigrationTest, ConfirmedProofWithoutVerificationIsPendingAgain) {
    load(QStringLiteral("version_16.sql"));
    open();
    EXPECT_EQ(conn->userVersion(), 18);
    const auto proofs = selectWhere(*conn, db.entryProofs, QString(), {}, QStringLiteral("id"));
    // The fixture has two proofs: the first must come out as pending, while the second keeps its
    // failed status, so the reset does not touch other states.
    ASSERT_EQ(proofs.size(), 2u);
    EXPECT_EQ(proofs[0].status, QStringLiteral("pending"));
    EXPECT_EQ(proofs[1].status, QStringLiteral("failed"));
    EXPECT_EQ(selectWhere(*conn, db.entries).front().uuid, QStringLiteral("0b0e6c57-8a43-4f4e-9a55-43a3b1e8c0de"));
    // A count of 0 also shows that the table exists, because counting a missing table throws.
    EXPECT_EQ(count(QStringLiteral("entry_proof_checks")), 0);
    EXPECT_EQ(count(QStringLiteral("published_sync_fingerprints")), 0);

    // At a routine opening a verified confirmation stays, an unverified one goes back.
    conn->execute(QStringLiteral("UPDATE entry_proofs SET status = 'confirmed', verified_at = 1700000300 WHERE id = 1"));
    conn->execute(QStringLiteral("UPDATE entry_proofs SET status = 'confirmed' WHERE id = 2"));
    open();
    const auto after = selectWhere(*conn, db.entryProofs, QString(), {}, QStringLiteral("id"));
    EXPECT_EQ(after[0].status, QStringLiteral("confirmed"));
    EXPECT_EQ(after[1].status, QStringLiteral("pending"));
}

TEST_F(SchemaMigrationTest, NewerVersionIsCheckedAndMarkedCurrent) {
    open();
    // Stands for a file written by a later program version. All the expected tables are there, so
    // the check logs nothing, and the version goes from 25 back to 18.
    conn->setUserVersion(25);
    open();
    EXPECT_EQ(conn->userVersion(), 18);
    EXPECT_EQ(databaseLog(), QStringList());
}

TEST_F(SchemaMigrationTest, FailedUpgradeLeavesFileAndVersionAsTheyWere) {
    load(QStringLiteral("version_1.sql"));
    // The uuid back-fill fails after the earlier steps have run.
    conn->exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON entries BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The trigger aborts the first update of entries, and the error must reach the caller instead
    // of being swallowed by the upgrade.
    EXPECT_THROW(open(), SqlException);
    EXPECT_FALSE(conn->inTransaction());
    // The version is stored in the database file and is rolled back with the rest. If it had moved
    // on, the next opening would skip the steps that were undone.
    EXPECT_EQ(conn->userVersion(), 1);
    // Exactly the six original columns: those added before the failure are gone again.
    EXPECT_EQ(SchemaMigration::columnNamesOf(*conn, QStringLiteral("entries")),
              (QSet<QString>{"id", "title", "content", "source", "created_at", "updated_at"}));
    // A table that does not exist has no columns, so an empty set shows that its creation was
    // undone as well.
    EXPECT_TRUE(SchemaMigration::columnNamesOf(*conn, QStringLiteral("attachments")).isEmpty());

    // Without the obstacle the next opening runs the same upgrade through.
    conn->exec(QStringLiteral("DROP TRIGGER refuse"));
    open();
    EXPECT_EQ(conn->userVersion(), 18);
}

TEST_F(SchemaMigrationTest, MindboardTableMissingAColumnRebuildsAllFourEmpty) {
    open();
    // The entry is needed as the target of the view row, and later to show that the rebuild leaves
    // the user's own data alone.
    const auto entryId = addEntry();
    const Instant t = Instant::fromSeconds(1700000000);
    insertInto(*conn, db.topics, TopicsCompanion::insert(QStringLiteral("u"), QStringLiteral("T"), t, t));
    insertInto(*conn, db.topicMembers,
               TopicMembersCompanion::insert(QStringLiteral("m"), QStringLiteral("u"), QStringLiteral("A"), t));
    insertInto(*conn, db.entryViews, EntryViewsCompanion::insert(t, {.entryId = entryId, .viewCount = 3}));
    insertInto(*conn, db.topicViews, TopicViewsCompanion::insert(QStringLiteral("u"), t));
    // Only topics loses a column, but all four tables hold a row by now, so the counts below show
    // how far the rebuild reaches.
    conn->exec(QStringLiteral("PRAGMA foreign_keys = OFF; ALTER TABLE topics DROP COLUMN name_origin;"));
    // Drops the lines logged so far, so that the list below holds only what the next opening
    // writes.
    AppLogBuffer::instance().clear();

    open();
    EXPECT_EQ(databaseLog(),
              QStringList{QStringLiteral("[Database] WRN Rebuilding Mindboard tables after schema mismatch — topics are "
                                         "re-derived, view counters restart")});
    // The three tables that were intact are emptied too, because the four are rebuilt together.
    for (const char* table : {"topics", "topic_members", "entry_views", "topic_views"})
        EXPECT_EQ(count(QString::fromLatin1(table)), 0) << table;
    EXPECT_TRUE(SchemaMigration::columnNamesOf(*conn, QStringLiteral("topics")).contains(QStringLiteral("name_origin")));
    EXPECT_EQ(count(QStringLiteral("entries")), 1);
}

// The opposite of the mind-board case: this table holds what the user saved and cannot be derived
// again, so the row must stay even though the table is incomplete.
TEST_F(SchemaMigrationTest, UserTableMissingAColumnIsReportedAndLeftAlone) {
    open();
    const Instant t = Instant::fromSeconds(1700000000);
    insertInto(*conn, db.savedSearches, SavedSearchesCompanion::insert(QStringLiteral("s"), t));
    conn->exec(QStringLiteral("ALTER TABLE saved_searches DROP COLUMN to_date; "
                              "ALTER TABLE saved_searches DROP COLUMN query;"));
    AppLogBuffer::instance().clear();

    open();
    // One line names both missing columns. They were dropped in the order to_date, query but are
    // reported as query, to_date, so the order of the message does not depend on the order of
    // dropping.
    EXPECT_EQ(databaseLog(),
              QStringList{QStringLiteral("[Database] ERR Table saved_searches is missing column(s) query, to_date")});
    EXPECT_EQ(count(QStringLiteral("saved_searches")), 1);
    // The check only reports; it does not add the column back.
    EXPECT_FALSE(SchemaMigration::columnNamesOf(*conn, QStringLiteral("saved_searches")).contains(QStringLiteral("query")));
}

TEST_F(SchemaMigrationTest, DeletingAnEntryCascadesToEverythingThatRefersToIt) {
    // Needed for more than the tables: the hook also switches on foreign keys, without which the
    // delete below would cascade to nothing.
    open();
    const Instant t = Instant::fromSeconds(1700000000);
    const auto root = addEntry();
    const auto other = addEntry();
    insertInto(*conn, db.entries,
               EntriesCompanion::insert(QStringLiteral("rev"), t, t, {.derivedFromEntryId = root}));
    const auto tag = insertInto(*conn, db.tags, TagsCompanion::insert(QStringLiteral("WORK")));
    // Gives both entries the same dependent rows: one in each of five tables and three proofs.
    // Whatever remains after deleting root then belongs to other.
    for (auto id : {root, other}) {
        insertInto(*conn, db.entryTags, EntryTagsCompanion::insert(id, tag));
        insertInto(*conn, db.attachments,
                   AttachmentsCompanion::insert(id, QStringLiteral("f"), QStringLiteral("p"), t));
        for (int i = 0; i < 3; ++i) {
            insertInto(*conn, db.entryProofs,
                       EntryProofsCompanion::insert(id, QStringLiteral("h"), QStringLiteral("b"), QStringLiteral("a"),
                                                    QStringLiteral("pending"), t));
        }
        insertInto(*conn, db.entryProofChecks, EntryProofChecksCompanion::insert(QStringLiteral("h"), t, {.entryId = id}));
        insertInto(*conn, db.entryShareEvents, EntryShareEventsCompanion::insert(id, QStringLiteral("mail"), t));
        insertInto(*conn, db.entryViews, EntryViewsCompanion::insert(t, {.entryId = id, .viewCount = 1}));
    }

    // Three entries exist: root, other and the revision derived from root. Deleting root takes the
    // revision along and leaves 1.
    deleteWhere(*conn, db.entries, QStringLiteral("id = ?"), {root});
    EXPECT_EQ(count(QStringLiteral("entries")), 1); // the revision went with its root
    // The tag survives, since only its link to root is removed and other still uses it.
    EXPECT_EQ(count(QStringLiteral("tags")), 1);
    for (const char* table :
         {"entry_tags", "attachments", "entry_proof_checks", "entry_share_events", "entry_views"})
        EXPECT_EQ(count(QString::fromLatin1(table)), 1) << table;
    // Six proofs existed, three per entry, so 3 remain.
    EXPECT_EQ(count(QStringLiteral("entry_proofs")), 3);
}

// Adds a filled database to the schema fixture. Foreign keys are enforced once open() has run, so
// open() comes first in each test.
class WipeTest : public SchemaMigrationTest {
protected:
    void fillEveryTable() {
        const Instant t = Instant::fromSeconds(1700000000);
        // The entry and the tag are inserted first because later rows refer to their ids.
        const auto id = addEntry();
        const auto tag = insertInto(*conn, db.tags, TagsCompanion::insert(QStringLiteral("WORK")));
        insertInto(*conn, db.entryTags, EntryTagsCompanion::insert(id, tag));
        insertInto(*conn, db.attachments, AttachmentsCompanion::insert(id, QStringLiteral("f"), QStringLiteral("p"), t));
        insertInto(*conn, db.entryProofs,
                   EntryProofsCompanion::insert(id, QStringLiteral("h"), QStringLiteral("b"), QStringLiteral("a"),
                                                QStringLiteral("pending"), t));
        insertInto(*conn, db.entryProofChecks, EntryProofChecksCompanion::insert(QStringLiteral("h"), t, {.entryId = id}));
        insertInto(*conn, db.syncStates, SyncStatesCompanion::insert(QStringLiteral("dev"), {.id = 1}));
        insertInto(*conn, db.processedSyncFiles,
                   ProcessedSyncFilesCompanion::insert(QStringLiteral("f"), QStringLiteral("s"), t));
        insertInto(*conn, db.absorbedSyncFingerprints, AbsorbedSyncFingerprintsCompanion::insert(QStringLiteral("a"), t));
        insertInto(*conn, db.publishedSyncFingerprints,
                   PublishedSyncFingerprintsCompanion::insert(QStringLiteral("a"), t));
        insertInto(*conn, db.savedSearches, SavedSearchesCompanion::insert(QStringLiteral("s"), t));
        insertInto(*conn, db.entryShareEvents, EntryShareEventsCompanion::insert(id, QStringLiteral("mail"), t));
        insertInto(*conn, db.entryViews, EntryViewsCompanion::insert(t, {.entryId = id}));
        insertInto(*conn, db.topicViews, TopicViewsCompanion::insert(QStringLiteral("u"), t));
        insertInto(*conn, db.topics, TopicsCompanion::insert(QStringLiteral("u"), QStringLiteral("T"), t, t));
        insertInto(*conn, db.topicMembers,
                   TopicMembersCompanion::insert(QStringLiteral("m"), QStringLiteral("u"), QStringLiteral("A"), t));
        // Catches a table that was added to the schema but not filled here; otherwise the wipe
        // tests would pass without testing it. A failed ASSERT returns only from this helper, so
        // the calling test still goes on.
        for (const QString& table : definedTableNames()) ASSERT_EQ(count(table), 1) << table.toStdString();
    }
};

TEST_F(WipeTest, EmptiesEveryTableAndKeepsTheSchema) {
    open();
    fillEveryTable();
    db.wipeAllUserData(*conn);
    for (const QString& table : definedTableNames()) EXPECT_EQ(count(table), 0) << table.toStdString();
    EXPECT_EQ(conn->userVersion(), 18);
    // The wipe removes rows and not tables, so the names and their order are as before.
    EXPECT_EQ(tableNames(), definedTableNames());
}

TEST_F(WipeTest, FailureDeletesNothing) {
    open();
    fillEveryTable();
    // The last table of the wipe refuses, after all the others were emptied.
    conn->exec(QStringLiteral(
        "CREATE TRIGGER keep_sync BEFORE DELETE ON sync_states BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    EXPECT_THROW(db.wipeAllUserData(*conn), SqlException);
    // Each table is back at one row, so the deletes run in a single transaction that is rolled
    // back as a whole.
    for (const QString& table : definedTableNames()) EXPECT_EQ(count(table), 1) << table.toStdString();
}

// The erase-all screen awaits the wipe on the interface thread: one worker
// job, its failure reaching the caller, every table announced as written.
TEST_F(WipeTest, RunsAsOneWorkerJob) {
    open();
    fillEveryTable();
    const QString path = conn->path();
    // The worker opens its own connection to the same file, while conn stays open to prepare and
    // inspect the data from outside.
    DbWorker worker([path] { return SqlConnection::open(path); });
    // The hook has to be set before the first job, since DbWorker refuses one afterwards.
    worker.setOpeningHook(AppDatabase::openingHook());
    QSet<QString> announced;
    // Collects the names from all signals in a set, so it does not matter whether the tables are
    // announced together or one by one.
    QObject::connect(&worker, &DbWorker::tablesChanged, &worker,
                     [&announced](const QSet<QString>& tables) { announced += tables; });

    conn->exec(QStringLiteral(
        "CREATE TRIGGER keep_sync BEFORE DELETE ON sync_states BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    EXPECT_THROW(test::syncWait(AppDatabase::wipeAllUserData(worker)), SqlException);
    // Read through the other connection, which sees only committed data, so it shows what really
    // reached the file.
    for (const QString& table : definedTableNames()) EXPECT_EQ(count(table), 1) << table.toStdString();

    // Delivers signals still waiting in the event queue before the set is cleared. Otherwise a
    // late one from the failed wipe could be counted for the successful one.
    test::pumpEvents(0);
    announced.clear();
    conn->exec(QStringLiteral("DROP TRIGGER keep_sync"));
    test::syncWait(AppDatabase::wipeAllUserData(worker));
    // The wipe's own signals also come through the event loop, so they are delivered before the
    // set is examined.
    test::pumpEvents(0);
    for (const QString& table : definedTableNames()) EXPECT_EQ(count(table), 0) << table.toStdString();
    EXPECT_EQ(conn->userVersion(), 18);
    // Exactly 16 names, and the loop below finds each defined table among them, so no table is
    // left out and no other name is announced.
    EXPECT_EQ(announced.size(), 16);
    for (const QString& table : definedTableNames()) EXPECT_TRUE(announced.contains(table)) << table.toStdString();
}

} // namespace
