/*
 * Exercises the typed table layer against a real SQLite database, from companion objects through
 * validation and SQL to the rows read back. Companions hold the columns to be written, each
 * absent, null or set; insertInto, updateWhere and insertOnConflictUpdate turn them into
 * statements, and the table descriptors on AppDatabase map result rows back to value types.
 * Refusals come from two levels: InvalidDataException for missing required fields, SqlException
 * for keys, checks and foreign keys enforced by the schema. The database tests share one fixture,
 * which opens its own connection and must run the opening hook before a table is used. The
 * value-form tests at the end need no connection.
 */
#include "core/database/app_database.h"
#include "core/database/table_access.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace velkaris;

namespace {

// A fresh database at the current schema, foreign keys on.
class TableTypesTest : public ::testing::Test {
protected:
    // The connection is opened directly and not through AppDatabase, so the opening hook has to be
    // run by hand. Until it has run, the tables the tests write to are not there.
    void SetUp() override {
        conn = SqlConnection::open(dir.file(QStringLiteral("t.db")));
        db.openingHook()(*conn);
    }

    // Gives back the new row id, which tests use as the foreign key of dependent rows. Both times
    // are set to t0.
    std::int64_t addEntry(const QString& content = QStringLiteral("note")) {
        return insertInto(*conn, db.entries, EntriesCompanion::insert(content, t0, t0));
    }
    // The argument is pasted in after FROM, so a caller may add a condition to the table name:
    // "entries WHERE uuid = 'u'" counts only the matching rows.
    std::int64_t count(const QString& table) {
        return std::get<std::int64_t>(*conn->scalar(QStringLiteral("SELECT count(*) FROM ") + table));
    }

    // Declared before conn and so destroyed after it: the connection closes while the directory
    // holding its file is still there.
    test::TempDir dir;
    std::unique_ptr<SqlConnection> conn;
    AppDatabase db;
    // A whole number of seconds, so it comes back from the database unchanged and can be compared
    // with == after a round trip.
    const Instant t0 = Instant::fromSeconds(1700000000);
};

// A QDateTime built without a time zone is in local time, so reading the result back with
// toLocalDateTime gives the same clock time on a machine in any zone.
Instant localTime(int h, int m, int s, int ms) {
    return Instant::fromDateTime(QDateTime(QDate(2024, 3, 1), QTime(h, m, s, ms)));
}

// ---- date-time mapping

struct SecondsCase {
    std::int64_t micros;
    std::int64_t stored;
};

class DateTimeMapping : public ::testing::TestWithParam<SecondsCase> {};

// Truncation and rounding down agree for positive values and differ only below zero: -1'500'000
// microseconds is -1.5 s and must give -1, not -2.
TEST_P(DateTimeMapping, StoresWholeSecondsTruncatedTowardZero) {
    EXPECT_EQ(sqlmap::dateTimeToSeconds(Instant::fromMicros(GetParam().micros)), GetParam().stored);
}

// The negative cases carry the weight. Rounding down would turn -999 into -1 and -1'000'001 into
// -2, where 0 and -1 are expected; -2'000'000 divides evenly and stays -2.
INSTANTIATE_TEST_SUITE_P(Seconds, DateTimeMapping,
                         ::testing::Values(SecondsCase{0, 0}, SecondsCase{1'900'000, 1}, SecondsCase{-500'000, 0},
                                           SecondsCase{-1'500'000, -1}, SecondsCase{-999, 0},
                                           SecondsCase{-1'000'001, -1}, SecondsCase{-2'000'000, -2}));

TEST_F(TableTypesTest, DateTimeDropsItsSubSecondPartOnTheWayThroughTheDatabase) {
    // The 900 ms are there to be lost. A mapping that rounded to the nearest second would store
    // 10:15:31 and fail.
    const Instant written = localTime(10, 15, 30, 900);
    const auto id = insertInto(*conn, db.entries, EntriesCompanion::insert(QStringLiteral("x"), written, written));
    // Reads the raw column past the typed layer, which proves that the fraction is dropped on
    // writing and not merely on reading. No condition is needed, as the table holds one row.
    EXPECT_EQ(std::get<std::int64_t>(*conn->scalar(QStringLiteral("SELECT created_at FROM entries"))),
              written.millis() / 1000);
    // The result is dereferenced without a check, which relies on the row inserted above being
    // found.
    const Entry back = *selectSingle(*conn, db.entries, QStringLiteral("id = ?"), {id});
    EXPECT_EQ(back.createdAt, localTime(10, 15, 30, 0));
    EXPECT_EQ(back.createdAt.toLocalDateTime().time(), QTime(10, 15, 30, 0));
}

// ---- column maps

TEST_F(TableTypesTest, RowLeavesNullFieldsOutWhileCompanionWritesPresentNull) {
    // A row has two states for an optional field, null or a value, and its column map skips the
    // nulls. The id is a plain field, so it appears in the map even though it was never set here.
    Entry row;
    row.content = QStringLiteral("c");
    row.createdAt = row.updatedAt = t0;
    const ColumnMap fromRow = row.toColumns();
    EXPECT_FALSE(fromRow.contains(QStringLiteral("title")));
    EXPECT_TRUE(fromRow.contains(QStringLiteral("id")));

    EntriesCompanion companion;
    // Assigning nullopt makes the field present with a null value, which is not the same as
    // leaving it alone. The map then has exactly one column, so untouched fields stay out; this is
    // how an update can clear one column and leave the others.
    companion.title = std::nullopt;
    const ColumnMap fromCompanion = companion.toColumns();
    ASSERT_EQ(fromCompanion.size(), 1u);
    EXPECT_TRUE(sqlIsNull(*fromCompanion.find(QStringLiteral("title"))));
}

// ---- validation of writes

struct MissingCase {
    // Becomes the suffix of the generated test name, so it must be unique among the cases and made
    // of letters and digits only.
    const char* name;
    // Takes the connection and database as arguments because the cases are built when the tests
    // are registered, before any fixture exists.
    std::function<void(SqlConnection&, const AppDatabase&)> insert;
    // Holds field names such as createdAt, not column names such as created_at. The order matters,
    // since the list is compared as a whole vector.
    std::vector<QString> missing; // empty: the insert passes validation
};

// Uses WithParamInterface and not TestWithParam because TableTypesTest already derives from
// ::testing::Test, and a second Test base would make the class ambiguous.
class InsertValidation : public TableTypesTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(InsertValidation, ReportsEveryMissingRequiredFieldAndWritesNothing) {
    // Leaves one known row behind, the single change that the total_changes() check at the end
    // expects.
    addEntry();
    const auto& c = GetParam();
    // This is the row count of entries, not a count of changes. Writes to the other tables are
    // caught by total_changes() below.
    const std::int64_t changesBefore = count(QStringLiteral("entries"));
    // Passing cases leave early because they may write a row, which would upset the checks that
    // nothing was written.
    if (c.missing.empty()) {
        EXPECT_NO_THROW(c.insert(*conn, db));
        return;
    }
    // Only InvalidDataException is caught. If validation let the write through and SQLite refused
    // it, the SqlException would escape and fail the test, so the refusal must come from the typed
    // layer.
    try {
        c.insert(*conn, db);
        FAIL() << "the write was accepted";
    } catch (const InvalidDataException& e) {
        // Every missing field is expected in one exception, so validation may not stop at the
        // first one it finds.
        EXPECT_EQ(e.result().fields(), c.missing);
        for (const QString& field : c.missing) EXPECT_TRUE(e.message().contains(field));
    }
    EXPECT_EQ(count(QStringLiteral("entries")), changesBefore);
    // total_changes() counts the rows changed since the connection was opened, in whichever table.
    // The value 1 is the entry added at the start, so the refused insert touched nothing.
    EXPECT_EQ(std::get<std::int64_t>(*conn->scalar(QStringLiteral("SELECT total_changes()"))), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, InsertValidation,
    ::testing::Values(
        MissingCase{"EntryWithoutCreatedAt",
                    [](SqlConnection& c, const AppDatabase& d) {
                        // The fields are set one by one because EntriesCompanion::insert demands
                        // both times as arguments and could not leave createdAt out.
                        EntriesCompanion e;
                        e.content = QStringLiteral("x");
                        e.updatedAt = Instant::fromSeconds(1);
                        insertInto(c, d.entries, e);
                    },
                    {QStringLiteral("createdAt")}},
        MissingCase{"EmptyProof",
                    [](SqlConnection& c, const AppDatabase& d) { insertInto(c, d.entryProofs, EntryProofsCompanion{}); },
                    {QStringLiteral("entryId"), QStringLiteral("contentHash"), QStringLiteral("bindingHash"),
                     QStringLiteral("submitterAddress"), QStringLiteral("status"), QStringLiteral("createdAt")}},
        MissingCase{"EmptySavedSearch",
                    [](SqlConnection& c, const AppDatabase& d) { insertInto(c, d.savedSearches, SavedSearchesCompanion{}); },
                    {QStringLiteral("name"), QStringLiteral("createdAt")}},
        MissingCase{"EmptyShareEvent",
                    [](SqlConnection& c, const AppDatabase& d) {
                        insertInto(c, d.entryShareEvents, EntryShareEventsCompanion{});
                    },
                    {QStringLiteral("entryId"), QStringLiteral("destination"), QStringLiteral("sharedAt")}},
        MissingCase{"EmptyTopicView",
                    [](SqlConnection& c, const AppDatabase& d) { insertInto(c, d.topicViews, TopicViewsCompanion{}); },
                    {QStringLiteral("topicUid"), QStringLiteral("lastOpenedAt")}},
        MissingCase{"SyncStateWithoutDeviceId",
                    [](SqlConnection& c, const AppDatabase& d) {
                        // With id given, deviceId is the only field left to report.
                        SyncStatesCompanion s;
                        s.id = 1;
                        insertInto(c, d.syncStates, s);
                    },
                    {QStringLiteral("deviceId")}},
        // A single integer key is SQLite's row id, assigned when absent.
        MissingCase{"EntryViewWithoutEntryIdPasses",
                    [](SqlConnection&, const AppDatabase& d) {
                        // Calls the validation alone and leaves the connection unused, so no row
                        // is written and no entry has to exist for the view.
                        EntryViewsCompanion v;
                        v.lastViewedAt = Instant::fromSeconds(5);
                        d.entryViews.requireValid(v.toColumns(), true);
                    },
                    {}},
        MissingCase{"SyncStateWithoutIdPasses",
                    [](SqlConnection& c, const AppDatabase& d) {
                        // Unlike the case above this one really inserts, so it also shows that
                        // SQLite accepts the row without an id.
                        insertInto(c, d.syncStates, SyncStatesCompanion::insert(QStringLiteral("dev")));
                    },
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same companion is judged twice. As an update (false) a lone title is fine; as an insert
// (true) it fails because content and both times are absent.
TEST_F(TableTypesTest, UpdateChecksPresentValuesOnly) {
    EntriesCompanion change;
    change.title = QStringLiteral("T");
    EXPECT_TRUE(db.entries.validateIntegrity(change, false).ok());
    EXPECT_FALSE(db.entries.validateIntegrity(change, true).ok());
}

// ---- defaults and constraints

TEST_F(TableTypesTest, OmittedOptionalColumnsTakeTheirDefaults) {
    // Each block below inserts only the required values into a table that is still empty, so
    // front() is the row just written.
    const auto entryId = addEntry();
    const Entry e = *selectSingle(*conn, db.entries, QStringLiteral("id = ?"), {entryId});
    // Left-out optional columns end in two ways: metadata and source become empty strings, while
    // uuid stays null.
    EXPECT_EQ(e.metadata, QString(""));
    EXPECT_EQ(e.source, QString(""));
    EXPECT_FALSE(e.uuid.has_value());

    insertInto(*conn, db.attachments,
               AttachmentsCompanion::insert(entryId, QStringLiteral("a.pdf"), QStringLiteral("u.pdf"), t0));
    const Attachment a = selectWhere(*conn, db.attachments).front();
    EXPECT_EQ(a.mimeType, QString(""));
    EXPECT_EQ(a.kind, QStringLiteral("other"));
    EXPECT_EQ(a.sizeBytes, 0);

    insertInto(*conn, db.entryProofs,
               EntryProofsCompanion::insert(entryId, QStringLiteral("h"), QStringLiteral("b"), QStringLiteral("0x1"),
                                            QStringLiteral("pending"), t0));
    const EntryProof p = selectWhere(*conn, db.entryProofs).front();
    EXPECT_EQ(p.canonicalVersion, 1);
    // Each operand tests whether the optional holds a value, so a chain id of 0 would fail here
    // just as any other number would.
    EXPECT_FALSE(p.chainId || p.verifiedAt || p.txHash || p.registeredAt);

    insertInto(*conn, db.savedSearches, SavedSearchesCompanion::insert(QStringLiteral("s"), t0));
    const SavedSearche s = selectWhere(*conn, db.savedSearches).front();
    EXPECT_EQ(s.tagNamesJson, QStringLiteral("[]"));
    EXPECT_FALSE(s.query || s.fromDate || s.toDate);

    insertInto(*conn, db.topics, TopicsCompanion::insert(QStringLiteral("u1"), QStringLiteral("Topic"), t0, t0));
    const Topic t = selectWhere(*conn, db.topics).front();
    EXPECT_EQ(t.nameOrigin, QStringLiteral("auto"));
    EXPECT_FALSE(t.starred || t.dismissed);

    insertInto(*conn, db.topicMembers,
               TopicMembersCompanion::insert(QStringLiteral("m1"), QStringLiteral("u1"), QStringLiteral("WORK"), t0));
    const TopicMember m = selectWhere(*conn, db.topicMembers).front();
    EXPECT_EQ(m.source, QStringLiteral("auto"));
    EXPECT_EQ(m.state, QStringLiteral("in"));

    // Columns that are not required go into the trailing braces by name. entryId is among them
    // because validation does not demand it, though the view needs it to belong to this entry.
    insertInto(*conn, db.entryViews, EntryViewsCompanion::insert(t0, {.entryId = entryId}));
    EXPECT_EQ(selectWhere(*conn, db.entryViews).front().viewCount, 0);

    // The id is fixed at 1 so that inserting the same companion again below collides on the
    // primary key. Left absent, the id would be chosen by SQLite and could not collide.
    SyncStatesCompanion state = SyncStatesCompanion::insert(QStringLiteral("device"), {.id = 1});
    insertInto(*conn, db.syncStates, state);
    const SyncState st = selectWhere(*conn, db.syncStates).front();
    EXPECT_FALSE(st.icloudSyncEnabled);
    EXPECT_FALSE(st.syncInstanceKey || st.lastPushAt || st.lastExportCursor);
    EXPECT_THROW(insertInto(*conn, db.syncStates, state), SqlException);
}

// The companions used here are complete and pass validation, so each SqlException comes from the
// schema itself.
TEST_F(TableTypesTest, SchemaConstraintsRefuseWhatTheyShould) {
    const auto entryId = addEntry();
    const auto tagId = insertInto(*conn, db.tags, TagsCompanion::insert(QStringLiteral("WORK")));
    insertInto(*conn, db.entryTags, EntryTagsCompanion::insert(entryId, tagId));
    // The pair of entry and tag is the key: the same two ids cannot be linked twice.
    EXPECT_THROW(insertInto(*conn, db.entryTags, EntryTagsCompanion::insert(entryId, tagId)), SqlException);
    EXPECT_EQ(count(QStringLiteral("entry_tags")), 1);

    // The check constraint on booleans, written around the typed layer.
    EXPECT_THROW(conn->execute(QStringLiteral("INSERT INTO sync_states (id, device_id, icloud_sync_enabled) "
                                              "VALUES (1, 'd', 2)")),
                 SqlException);
    // The topic has to exist before the UPDATE below, since an update that matches no row checks
    // no constraint and would not throw.
    insertInto(*conn, db.topics, TopicsCompanion::insert(QStringLiteral("u1"), QStringLiteral("A"), t0, t0));
    EXPECT_THROW(conn->execute(QStringLiteral("UPDATE topics SET starred = 2")), SqlException);
    // A different name does not help; the uid alone decides that this is a duplicate.
    EXPECT_THROW(insertInto(*conn, db.topics, TopicsCompanion::insert(QStringLiteral("u1"), QStringLiteral("B"), t0, t0)),
                 SqlException);

    insertInto(*conn, db.topics, TopicsCompanion::insert(QStringLiteral("u2"), QStringLiteral("C"), t0, t0));
    // The tag is WORK for every member, so the calls below vary only the uid and the topic.
    const auto member = [&](const char* uid, const char* topic) {
        return TopicMembersCompanion::insert(QString::fromLatin1(uid), QString::fromLatin1(topic),
                                             QStringLiteral("WORK"), t0);
    };
    insertInto(*conn, db.topicMembers, member("m1", "u1"));
    insertInto(*conn, db.topicMembers, member("m2", "u2")); // the same tag in another topic
    // m3 is a new uid, but topic u1 already has WORK through m1, so the pair of topic and tag is
    // what is refused.
    EXPECT_THROW(insertInto(*conn, db.topicMembers, member("m3", "u1")), SqlException);
    EXPECT_THROW(insertInto(*conn, db.topicMembers, member("m1", "u2")), SqlException);
    EXPECT_THROW(insertInto(*conn, db.topicMembers, member("m4", "nope")), SqlException); // foreign key

    // Duplicates the schema allows: uuids, tag names, topic views of no topic.
    insertInto(*conn, db.tags, TagsCompanion::insert(QStringLiteral("WORK")));
    // Accepted although there is no such topic, as this table has no foreign key to topics. The
    // repeat after it fails because a topic uid may have only one view row.
    insertInto(*conn, db.topicViews, TopicViewsCompanion::insert(QStringLiteral("no-such-topic"), t0));
    EXPECT_THROW(insertInto(*conn, db.topicViews, TopicViewsCompanion::insert(QStringLiteral("no-such-topic"), t0)),
                 SqlException);
    // No entry has id 999, so the foreign key refuses the row.
    EXPECT_THROW(insertInto(*conn, db.entryProofChecks,
                            EntryProofChecksCompanion::insert(QStringLiteral("h"), t0, {.entryId = 999})),
                 SqlException);
}

TEST_F(TableTypesTest, InsertOnConflictUpdateReplacesTheOtherColumnsAndKeepsTheRowId) {
    const auto entryId = addEntry();
    const auto later = t0.plusSeconds(60);
    insertInto(*conn, db.processedSyncFiles,
               ProcessedSyncFilesCompanion::insert(QStringLiteral("a.sync"), QStringLiteral("sha1"), t0));
    const auto firstId = selectWhere(*conn, db.processedSyncFiles).front().id;
    // First shows that a plain insert of the same file name is refused, so the success of the next
    // call is due to its conflict handling.
    EXPECT_THROW(insertInto(*conn, db.processedSyncFiles,
                            ProcessedSyncFilesCompanion::insert(QStringLiteral("a.sync"), QStringLiteral("x"), t0)),
                 SqlException);
    // The last argument names the conflict target by its column name, file_name, not by a field
    // name. It has to be a column with a uniqueness rule, or SQLite rejects the statement.
    insertOnConflictUpdate(*conn, db.processedSyncFiles,
                           ProcessedSyncFilesCompanion::insert(QStringLiteral("a.sync"), QStringLiteral("sha2"), later),
                           {QStringLiteral("file_name")});
    const auto files = selectWhere(*conn, db.processedSyncFiles);
    ASSERT_EQ(files.size(), 1u);
    // An unchanged id shows that the row was updated in place. Deleting and inserting again, as
    // INSERT OR REPLACE does, could give it a new id.
    EXPECT_EQ(files.front().id, firstId);
    EXPECT_EQ(files.front().fileSha256, QStringLiteral("sha2"));
    EXPECT_EQ(files.front().processedAt, later);

    // Writes a check for the same entry each time, so the second call meets the row of the first
    // and must replace its hash and time.
    const auto check = [&](const char* hash, Instant at) {
        insertOnConflictUpdate(*conn, db.entryProofChecks,
                               EntryProofChecksCompanion::insert(QString::fromLatin1(hash), at, {.entryId = entryId}),
                               {QStringLiteral("entry_id")});
    };
    check("h1", t0);
    check("h2", later);
    const auto checks = selectWhere(*conn, db.entryProofChecks);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks.front().contentHash, QStringLiteral("h2"));
    EXPECT_EQ(checks.front().checkedAt, later);

    // Insert-or-ignore keeps the first time of a fingerprint.
    insertInto(*conn, db.absorbedSyncFingerprints, AbsorbedSyncFingerprintsCompanion::insert(QStringLiteral("f"), t0),
               InsertMode::insertOrIgnore);
    // An ignored insert returns 0 in place of a row id, which lets a caller tell it from a real
    // one.
    EXPECT_EQ(insertInto(*conn, db.absorbedSyncFingerprints,
                         AbsorbedSyncFingerprintsCompanion::insert(QStringLiteral("f"), later), InsertMode::insertOrIgnore),
              0);
    EXPECT_EQ(selectWhere(*conn, db.absorbedSyncFingerprints).front().absorbedAt, t0);
}

TEST_F(TableTypesTest, UpdateWritesOnlyPresentColumns) {
    const auto entryId = addEntry();
    insertInto(*conn, db.entryProofs,
               EntryProofsCompanion::insert(entryId, QStringLiteral("h"), QStringLiteral("b"), QStringLiteral("0x1"),
                                            QStringLiteral("pending"), t0, {.chainId = std::int64_t(11155111)}));
    // Only two columns are present. The checks on contentHash, chainId and createdAt show that
    // absent ones are left out of the UPDATE and not written as null or as defaults.
    EntryProofsCompanion change;
    change.status = QStringLiteral("confirmed");
    change.verifiedAt = t0.plusSeconds(5);
    // The return value is the number of rows changed.
    EXPECT_EQ(updateWhere(*conn, db.entryProofs, change, QStringLiteral("entry_id = ?"), {entryId}), 1);
    const EntryProof p = selectWhere(*conn, db.entryProofs).front();
    EXPECT_EQ(p.status, QStringLiteral("confirmed"));
    EXPECT_EQ(p.contentHash, QStringLiteral("h"));
    EXPECT_EQ(p.chainId, 11155111);
    EXPECT_EQ(p.createdAt, t0);
}

// ---- reading with a prefix

TEST_F(TableTypesTest, JoinedQueryReadsColumnsUnderThePrefix) {
    const auto entryId = addEntry(QStringLiteral("joined"));
    const auto tagId = insertInto(*conn, db.tags, TagsCompanion::insert(QStringLiteral("WORK")));
    insertInto(*conn, db.entryTags, EntryTagsCompanion::insert(entryId, tagId));
    QStringList cols;
    // Both tables have an id column, so each column gets its prefix in its alias: id becomes e.id
    // AS "e.id". The quotes make the dotted text a single name, and arg() fills both places marked
    // %1.
    for (const QString& c : db.entries.columnNames()) cols << QStringLiteral("e.%1 AS \"e.%1\"").arg(c);
    const auto rows = conn->query(QStringLiteral("SELECT %1, t.name AS \"t.name\", t.id AS \"t.id\" FROM entries e "
                                                 "JOIN entry_tags et ON et.entry_id = e.id JOIN tags t ON t.id = et.tag_id")
                                      .arg(cols.join(QStringLiteral(", "))));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(db.entries.map(rows.front(), QStringLiteral("e")).content, QStringLiteral("joined"));
    EXPECT_EQ(db.tags.map(rows.front(), QStringLiteral("t")), (Tag{tagId, QStringLiteral("WORK")}));
    // Without a prefix the mapping looks for plain names such as id, and the row has only e.id and
    // the like, so the lookup throws.
    EXPECT_THROW(db.entries.map(rows.front()), std::out_of_range);
}

TEST_F(TableTypesTest, NullInNotNullColumnIsAReadError) {
    // The schema would not let a null name be stored, so the row is made up by a SELECT without a
    // table.
    const auto rows = conn->query(QStringLiteral("SELECT 1 AS id, NULL AS name"));
    EXPECT_THROW(db.tags.map(rows.front()), std::runtime_error);
}

// ---- value forms

TEST(TableRowForms, JsonUsesFieldNamesAndMillisecondTimes) {
    Entry e;
    e.id = 7;
    e.content = QStringLiteral("c");
    e.createdAt = Instant::fromMillis(1000);
    // The 999 microseconds are there to be cut: 1'500'999 becomes 1500 ms in the JSON.
    e.updatedAt = Instant::fromMicros(1'500'999);
    // Comparing the whole text fixes the key order as well as the values. Unset optional fields
    // are written as null and not left out.
    EXPECT_EQ(e.toJson().dump(),
              R"({"id":7,"uuid":null,"title":null,"content":"c","metadata":"","source":"","createdAt":1000,)"
              R"("updatedAt":1500,"derivedFromEntryId":null})");
    Topic t;
    t.starred = true;
    EXPECT_EQ(t.toJson()["starred"], true);
    EXPECT_EQ(t.toJson()["dismissed"], false);
}

TEST(TableRowForms, TextFormsListFieldsInColumnOrder) {
    EXPECT_EQ((Tag{3, QStringLiteral("WORK")}).toString(), QStringLiteral("Tag(id: 3, name: WORK)"));
    SavedSearche s;
    s.name = QStringLiteral("n");
    EXPECT_TRUE(s.toString().startsWith(QStringLiteral("SavedSearche(id: 0, name: n, query: null, ")));
    EntryTagsCompanion link = EntryTagsCompanion::insert(1, 2);
    // The text form also lists the rowid of this table, which has no id column of its own, and
    // shows it as absent when it was not given.
    EXPECT_EQ(link.toString(), QStringLiteral("EntryTagsCompanion(entryId: 1, tagId: 2, rowid: absent)"));
    TagsCompanion tag;
    tag.name = QStringLiteral("X");
    EXPECT_EQ(tag.toString(), QStringLiteral("TagsCompanion(id: absent, name: X)"));
    EntriesCompanion nulled;
    nulled.title = std::nullopt;
    // An untouched field prints as absent and one set to nullopt as null, so the text keeps the
    // two states apart.
    EXPECT_TRUE(nulled.toString().contains(QStringLiteral("uuid: absent, title: null,")));
}

TEST(TableRowForms, EqualityHashAndCopyWith) {
    Entry a;
    a.id = 1;
    a.title = QStringLiteral("T");
    a.content = QStringLiteral("c");
    a.createdAt = a.updatedAt = Instant::fromSeconds(10);
    Entry b = a;
    EXPECT_EQ(a, b);
    // Equal rows must hash alike, or a QSet or QHash of rows could fail to find them.
    EXPECT_EQ(qHash(a), qHash(b));

    // A null passed to copyWith clears the field, while a field not named keeps its old value, as
    // the title does in the retitled copy below.
    const Entry untitled = a.copyWith({.title = std::nullopt});
    EXPECT_FALSE(untitled.title.has_value());
    EXPECT_NE(untitled, a);
    EXPECT_NE(qHash(untitled), qHash(a));
    const Entry retitled = a.copyWith({.content = QStringLiteral("d")});
    EXPECT_EQ(retitled.title, a.title);
    EXPECT_EQ(retitled.content, QStringLiteral("d"));
    EXPECT_EQ(a.copyWith({}), a);
}

TEST(TableDescriptors, CreateAliasQualifiesColumnsWithTheAlias) {
    AppDatabase db;
    // In an SQLite upsert, excluded is the name of the row that could not be inserted. An alias
    // under that name lets the update part refer to its columns.
    const auto excluded = db.entryProofChecks.createAlias(QStringLiteral("excluded"));
    EXPECT_EQ(excluded.aliasedName(), QStringLiteral("excluded"));
    EXPECT_EQ(excluded.tableName(), QStringLiteral("entry_proof_checks"));
    EXPECT_EQ(excluded.column(QStringLiteral("checked_at")).qualifiedName(), QStringLiteral("\"excluded\".\"checked_at\""));
    // The original descriptor keeps its own name, so making an alias does not alter the shared
    // table object.
    EXPECT_EQ(db.entryProofChecks.aliasedName(), QStringLiteral("entry_proof_checks"));
}

// What the keys and foreign keys of the real schema do with rows.
TEST_F(TableTypesTest, KeysAndCascadesOfTheSchemaActOnRows) {
    // Two entries may share a uuid: finding such pairs is the duplicate review's work.
    insertInto(*conn, db.entries, EntriesCompanion::insert(QStringLiteral("a"), t0, t0, {.uuid = QStringLiteral("u")}));
    // The id is kept for the view records below.
    const auto second =
        insertInto(*conn, db.entries, EntriesCompanion::insert(QStringLiteral("b"), t0, t0, {.uuid = QStringLiteral("u")}));
    EXPECT_EQ(count(QStringLiteral("entries WHERE uuid = 'u'")), 2);

    // One view record per entry.
    insertInto(*conn, db.entryViews, EntryViewsCompanion::insert(t0, {.entryId = second}));
    // The entry id is the key of the view table, so a second record for the same entry is refused,
    // not counted up.
    EXPECT_THROW(insertInto(*conn, db.entryViews, EntryViewsCompanion::insert(t0, {.entryId = second})), SqlException);
    EXPECT_EQ(count(QStringLiteral("entry_views")), 1);

    // Deleting a topic takes its members along; its view record stays, as
    // views are kept by uid and not tied to the topic row.
    insertInto(*conn, db.topics, TopicsCompanion::insert(QStringLiteral("t1"), QStringLiteral("A"), t0, t0));
    insertInto(*conn, db.topicMembers,
               TopicMembersCompanion::insert(QStringLiteral("m1"), QStringLiteral("t1"), QStringLiteral("WORK"), t0));
    // Another tag is needed here, since one topic cannot hold WORK twice. With two members the
    // count of 0 below shows that the delete removes all of them.
    insertInto(*conn, db.topicMembers,
               TopicMembersCompanion::insert(QStringLiteral("m2"), QStringLiteral("t1"), QStringLiteral("HOME"), t0));
    insertInto(*conn, db.topicViews, TopicViewsCompanion::insert(QStringLiteral("t1"), t0));
    EXPECT_THROW(insertInto(*conn, db.topicMembers, TopicMembersCompanion::insert(QStringLiteral("m3"), QStringLiteral("t1"),
                                                                               QStringLiteral("WORK"), t0)),
                 SqlException);
    // Plain SQL on the topics table alone; the members go through the cascade in the schema, which
    // SQLite applies only while foreign keys are switched on.
    conn->execute(QStringLiteral("DELETE FROM topics WHERE uid = 't1'"));
    EXPECT_EQ(count(QStringLiteral("topic_members")), 0);
    EXPECT_EQ(count(QStringLiteral("topic_views WHERE topic_uid = 't1'")), 1);
}

} // namespace
