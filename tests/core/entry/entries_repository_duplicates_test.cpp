// The duplicate review against a real database: the search reads what the
// user sees, and a merge moves proofs, revisions and attachment rows to the
// survivor in one transaction.

#include "core/entry/duplicate_merge_error.h"
#include "core/entry/entries_repository_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace velkaris;
using namespace velkaris::test;

namespace {

class DuplicateReviewTest : public EntriesRepositoryTest {
protected:
    std::int64_t addAt(const QString& content, const QStringList& tags, Instant createdAt) {
        return add(content, tags, {.createdAt = createdAt});
    }
    void setUuid(std::int64_t id, const QString& uuid) {
        sql([=](SqlConnection& c) { c.execute("UPDATE entries SET uuid = ? WHERE id = ?", {uuid, id}); });
    }
    void addProof(std::int64_t entryId, const QString& hash, const QString& status = "pending",
                  int createdAt = 1) {
        sql([=](SqlConnection& c) {
            c.execute(
                "INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, submitter_address, status, "
                "created_at, verified_at) VALUES (?, ?, 'b', '', ?, ?, ?)",
                {entryId, hash, status, createdAt, createdAt});
        });
    }
    void addAttachment(std::int64_t entryId) {
        sql([=](SqlConnection& c) {
            c.execute("INSERT INTO attachments (entry_id, file_name, relative_path, created_at) "
                      "VALUES (?, 'scan.pdf', 'x.pdf', 1)",
                      {entryId});
        });
    }
    // "hash status" of every proof row of the entry, by id.
    QStringList proofsOf(std::int64_t entryId) {
        return sql([=](SqlConnection& c) {
            QStringList out;
            for (const SqlRow& r :
                 c.query("SELECT content_hash || ' ' || status FROM entry_proofs WHERE entry_id = "
                         "? ORDER BY id",
                         {entryId}))
                out << std::get<QString>(r.values[0]);
            return out;
        });
    }
    std::int64_t count(const QString& sqlText) {
        return sql([=](SqlConnection& c) { return std::get<std::int64_t>(*c.scalar(sqlText)); });
    }
    bool exists(std::int64_t id) { return syncWait(m_repo->getEntryWithTags(id)).has_value(); }
    int merge(QList<std::int64_t> ids, std::int64_t survivor) {
        return syncWait(m_repo->mergeDuplicateGroup(std::move(ids), survivor));
    }
};

std::vector<std::int64_t> idsOf(const DuplicateCandidateGroup& g) {
    std::vector<std::int64_t> out;
    for (const auto& p : g.entries)
        out.push_back(p.id);
    return out;
}

TEST_F(DuplicateReviewTest, GroupsComeByUuidThenFingerprintThenCreationSecond) {
    const Instant t1 = kStart, t2 = kStart.plusSeconds(60), t3 = kStart.plusSeconds(120);
    // Four different texts in one second.
    std::vector<std::int64_t> second;
    for (int i = 0; i < 4; ++i)
        second.push_back(addAt(QStringLiteral("text %1").arg(i), {}, t3));
    // Same text, creation second and tags in another case and order; one row
    // shows the text only through its newest revision, one has an attachment.
    const auto f1 = addAt("same", {"a", "B"}, t2);
    const auto f2 = addAt("older text", {"x"}, t2);
    addRevision(f2, "same", {"b", "A"}, t2.plusSeconds(5));
    const auto f3 = addAt("same", {"A", "B"}, t2.plusMillis(400));
    addAttachment(f3);
    // One uuid, different texts and times.
    const auto u1 = addAt("first", {}, t1);
    const auto u2 = addAt("second", {}, t1.plusSeconds(30));
    setUuid(u1, "0b6c1f2e-0000-4000-8000-000000000001");
    setUuid(u2, "0b6c1f2e-0000-4000-8000-000000000001");

    const auto groups = syncWait(m_repo->findDuplicateCandidateGroups());
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].kind, DuplicateMatchKind::sameUuid);
    EXPECT_EQ(groups[0].id, "sameUuid_0b6c1f2e-0000-4000-8000-000000000001");
    EXPECT_EQ(idsOf(groups[0]), (std::vector<std::int64_t>{u2, u1})); // display order: newest change first
    EXPECT_EQ(groups[1].kind, DuplicateMatchKind::sameFingerprint);
    EXPECT_EQ(idsOf(groups[1]), (std::vector<std::int64_t>{f2, f3, f1}));
    EXPECT_EQ(groups[1].entries[0].contentPreview, "same");
    QStringList revisionTags = groups[1].entries[0].tags;
    revisionTags.sort();
    EXPECT_EQ(revisionTags, (QStringList{"A", "B"}));
    EXPECT_EQ(groups[2].kind, DuplicateMatchKind::sameCreatedAt);
    EXPECT_EQ(groups[2].id, "sameCreatedAt_" + QString::number(t3.millis()));
    EXPECT_EQ(groups[2].entries.size(), 4u);
}

TEST_F(DuplicateReviewTest, MergeMovesProofsRevisionsAndAttachmentsToTheSurvivor) {
    const auto survivor = add("note", {"KEEP"});
    addRevision(survivor, "note, edited", {"KEEP"}, kStart.plusSeconds(5));
    addProof(survivor, "H");
    const auto absorbed = add("note", {"GONE"});
    addRevision(absorbed, "note, edited later", {"KEEP"}, kStart.plusSeconds(9));
    addProof(absorbed, "H");
    // The newest proof, confirmed and checked: on the survivor it no longer
    // matches the text, so the status refresh after the merge marks it stale.
    addProof(absorbed, "K", "confirmed", 5);
    addAttachment(absorbed);

    EXPECT_EQ(merge({survivor, absorbed}, survivor), 1);

    EXPECT_FALSE(exists(absorbed));
    EXPECT_EQ(proofsOf(survivor), (QStringList{"H pending", "K stale"}));
    EXPECT_EQ(count("SELECT count(*) FROM entry_proofs"), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM attachments WHERE entry_id = %1").arg(survivor)), 1);
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM entries WHERE derived_from_entry_id = %1").arg(survivor)),
        2);
    const auto rows = syncWait(m_repo->getAllEntriesWithTags());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].entry.id, survivor);
    EXPECT_EQ(rows[0].entry.content, "note, edited later");
    // The absorbed entry's own tag is not carried over and its row is swept.
    EXPECT_EQ(syncWait(m_repo->getAllTagNames()), QStringList{"KEEP"});
}

TEST_F(DuplicateReviewTest, AGroupOfOnlyTheSurvivorAbsorbsNothingAndKeepsTags) {
    const auto survivor = add("note", {"A"});
    sql([](SqlConnection& c) { c.execute("INSERT INTO tags (name) VALUES ('UNUSED')"); });
    EXPECT_EQ(merge({survivor}, survivor), 0);
    EXPECT_EQ(merge({survivor, survivor}, survivor), 0);
    EXPECT_EQ(count("SELECT count(*) FROM tags"), 2);
}

TEST_F(DuplicateReviewTest, AFailedMergeLeavesTheWholeGroupAsItWas) {
    const auto survivor = add("note", {"A"});
    const auto first = add("note", {"B"});
    addProof(first, "K");
    addAttachment(first);
    const auto second = add("note", {"C"});
    // The second absorption fails after the first one's rows were moved.
    sql([=](SqlConnection& c) {
        c.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE DELETE ON entries WHEN old.id = %1 "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                   .arg(second));
    });
    EXPECT_ANY_THROW(merge({survivor, first, second}, survivor));
    EXPECT_TRUE(exists(first));
    EXPECT_EQ(proofsOf(first), QStringList{"K pending"});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM attachments WHERE entry_id = %1").arg(first)), 1);
    EXPECT_EQ(syncWait(m_repo->getAllTagNames()), (QStringList{"A", "B", "C"}));

    // A survivor that does not exist is refused before anything is deleted,
    // also when the absorbed entry has no rows that would have to move.
    const auto lone = add("lone", {});
    EXPECT_ANY_THROW(merge({lone, 999}, 999));
    EXPECT_TRUE(exists(lone));
}

TEST_F(DuplicateReviewTest, OnlyRootsTakePartAndARefusalWritesNothing) {
    const auto root = add("note", {"A"});
    const auto other = add("note", {"B"});
    const auto revision = addRevision(root, "note, edited", {"A"}, kStart);
    const auto before = count("SELECT count(*) FROM entries");

    struct Case {
        QList<std::int64_t> ids;
        std::int64_t survivor;
    };
    // A revision as survivor would end up pointing at itself; a revision as
    // the absorbed entry would take its root's newest text with it.
    for (const Case& c : {Case{{revision, root}, revision}, Case{{root, revision}, root},
                          Case{{other, revision}, other}}) {
        try {
            merge(c.ids, c.survivor);
            ADD_FAILURE() << "merge with a revision was accepted";
        } catch (const DuplicateMergeError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(std::to_string(revision)));
            EXPECT_THAT(e.what(), ::testing::HasSubstr("only root entries"));
        }
    }
    EXPECT_EQ(count("SELECT count(*) FROM entries"), before);
    EXPECT_EQ(get(revision).entry.derivedFromEntryId, root);
    EXPECT_EQ(get(revision).entry.content, "note, edited");
}

} // namespace
