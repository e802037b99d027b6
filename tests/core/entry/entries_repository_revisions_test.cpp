/*
 * Checks how the repository resolves, forks, bundles and compacts revisions, the entry rows that
 * carry edits of a root entry. The tests plant roots, revisions, orphans, proofs and attachments
 * through the fixture's helpers, call m_repo through syncWait, and compare the results, often with
 * a count of the rows left behind. Two rules recur: a root whose latest proof is confirmed is
 * edited through a revision instead of in place, and of revisions with equal change times the
 * higher id is the newest.
 */
#include "core/entry/entries_repository_fixture.h"

using namespace velkaris;
using velkaris::test::kStart;
using velkaris::test::syncWait;

namespace {

class RevisionsTest : public velkaris::test::EntriesRepositoryTest {
protected:
    // Counts roots and revisions alike, so a fork that should not have happened shows up as an
    // extra row.
    std::int64_t entryCount() { return count("SELECT count(*) FROM entries"); }
};

TEST_F(RevisionsTest, ResolveRootIdFollowsTheChain) {
    const auto root = add("root");
    const auto revision = addRevision(root, "rev", {}, kStart);
    const auto orphan = addOrphan(500);
    // An id without a row (999) and an orphaned revision both resolve to themselves instead of
    // failing.
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases{
        {revision, root}, {root, root}, {999, 999}, {orphan, orphan}};
    for (const auto& [id, expected] : cases) {
        EXPECT_EQ(syncWait(m_repo->resolveRootId(id)), expected) << id;
    }
}

TEST_F(RevisionsTest, RootsEditInPlaceUnlessTheirLatestProofIsConfirmed) {
    // The empty status stands for a root without any proof. For the others a confirmed row is
    // planted before the tested status, so a lookup that accepted any confirmed row, not just the
    // latest, would fork here.
    for (const char* status : {"", "pending", "failed", "stale"}) {
        const auto root = add(QStringLiteral("root %1").arg(status));
        if (*status) {
            addProof(root, "confirmed", 0); // older rows do not count
            addProof(root, status, 10);
        }
        EXPECT_EQ(syncWait(m_repo->resolveEditEntryId(root)), root) << status;
    }
    EXPECT_EQ(entryCount(), 4);
}

TEST_F(RevisionsTest, AConfirmedRootIsEditedThroughOneForkedRevision) {
    const auto root = add("proven", {"news", "Work"});
    plantAttachment(root, "a.pdf", "a.pdf", "document", 0);
    plantAttachment(root, "p.jpg", "p.webp", "image", 1);
    storeFile("p.webp", "picture");
    storeFile("p2.webp", "picture");
    plantAttachment(root, "p.png", "p2.webp", "image", 2); // the same picture again: not copied
    addProof(root, "confirmed");
    // Moves on by an hour so that the fork's creation time cannot be mistaken for the root's.
    m_clock->advanceMillis(3600 * 1000);
    const Instant forkTime = m_clock->now();

    const auto edit = syncWait(m_repo->resolveEditEntryId(root));
    EXPECT_NE(edit, root);
    // Asking again finds the revision made by the first call, so the table holds two rows, not
    // three.
    EXPECT_EQ(syncWait(m_repo->resolveEditEntryId(root)), edit);
    EXPECT_EQ(entryCount(), 2);
    // A revision is edited directly, whatever the proofs of its root.
    EXPECT_EQ(syncWait(m_repo->resolveEditEntryId(edit)), edit);

    const EntryWithTags fork = get(edit);
    const EntryWithTags original = get(root);
    EXPECT_EQ(fork.entry.derivedFromEntryId, root);
    EXPECT_EQ(fork.entry.content, "proven");
    EXPECT_EQ(fork.tags, (QStringList{"NEWS", "WORK"}));
    EXPECT_NE(fork.entry.uuid, original.entry.uuid);
    EXPECT_EQ(fork.entry.createdAt, forkTime);
    // The change time rule ran once per copied attachment row.
    EXPECT_EQ(fork.entry.updatedAt, forkTime.plusSeconds(2));
    const auto copies = syncWait(m_repo->getAttachments(edit));
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].relativePath, "a.pdf");
    EXPECT_EQ(copies[1].relativePath, "p.webp");
    // The proofs stay with the root.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM entry_proofs WHERE entry_id = %1").arg(root)), 1);
}

TEST_F(RevisionsTest, ForkingAMissingRootFails) {
    try {
        syncWait(m_repo->forkRevisionFromRoot(77));
        // FAIL returns from the test without throwing, so the handler below sees only what the
        // call itself threw.
        FAIL() << "no failure";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Entry 77 not found");
    }
    EXPECT_EQ(entryCount(), 0);
}

TEST_F(RevisionsTest, BundlesReadTheRootAndItsCurrentRevision) {
    const auto plain = add("plain", {"a"});
    const auto b = syncWait(m_repo->getRevisionBundle(plain));
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->rootEntryId, plain);
    EXPECT_FALSE(b->hasRevision);
    EXPECT_FALSE(b->rootIsProven);
    // Without a revision the current entry is the root itself.
    EXPECT_EQ(b->current, b->root);
    EXPECT_EQ(b->root.tags, QStringList{"A"});

    const auto root = add("proven");
    addProof(root, "confirmed");
    // Equal change times: the higher id is the newest, as in the display rows.
    const auto first = addRevision(root, "first", {"x"}, kStart.plusSeconds(5));
    const auto second = addRevision(root, "second", {"y"}, kStart.plusSeconds(5));
    const auto viaRoot = syncWait(m_repo->getRevisionBundle(root));
    // Asks by the older revision, which is neither the root nor the current one: the bundle must
    // still start at the root and end at the second revision.
    const auto viaRevision = syncWait(m_repo->getRevisionBundle(first));
    ASSERT_TRUE(viaRoot.has_value());
    ASSERT_TRUE(viaRevision.has_value());
    EXPECT_EQ(viaRevision->rootEntryId, root);
    EXPECT_EQ(viaRevision->root, viaRoot->root);
    EXPECT_EQ(viaRevision->current, viaRoot->current);
    EXPECT_TRUE(viaRoot->hasRevision);
    EXPECT_TRUE(viaRoot->rootIsProven);
    EXPECT_EQ(viaRoot->root.entry.content, "proven");
    EXPECT_EQ(viaRoot->current.entry.id, second);
    EXPECT_EQ(viaRoot->current.tags, QStringList{"Y"});
    EXPECT_EQ(syncWait(m_repo->getRevisionOfRoot(root))->entry.id, second);
    const auto display = syncWait(m_repo->getAllEntriesWithTags());
    const auto shown = std::find_if(display.begin(), display.end(), [&](const EntryWithTags& e) {
        return e.entry.id == root;
    });
    ASSERT_NE(shown, display.end());
    EXPECT_EQ(shown->entry.content, "second");

    // A root without revisions and an id without a row both give an empty result, not an
    // exception.
    EXPECT_FALSE(syncWait(m_repo->getRevisionOfRoot(plain)).has_value());
    EXPECT_FALSE(syncWait(m_repo->getRevisionBundle(4242)).has_value());
}

TEST_F(RevisionsTest, CompactionKeepsTheNewestRevisionPerRootAndDeletesOrphans) {
    const auto root = add("root");
    const auto at10 = addRevision(root, "10", {"OLD"}, kStart);
    const auto at11 = addRevision(root, "11", {}, kStart.plusSeconds(3600));
    const auto at12 = addRevision(root, "12", {"KEEP"}, kStart.plusSeconds(7200));
    plantAttachment(at10, "a.pdf", "a.pdf", "document");
    // A confirmed proof does not protect a revision that a newer one has replaced: at11 is deleted
    // below.
    addProof(at11, "confirmed");
    const auto tie = add("tie");
    const auto tieLow = addRevision(tie, "low", {}, kStart);
    const auto tieHigh = addRevision(tie, "high", {}, kStart);
    const auto single = add("single");
    const auto onlyRevision = addRevision(single, "only", {}, kStart);
    const auto orphan = addOrphan(900);

    const auto preview = syncWait(m_repo->previewRevisionCompaction());
    // Two roots have more than one revision; four rows would go (at10, at11, tieLow and the
    // orphan), one of them an orphan; the largest family has three revisions.
    EXPECT_EQ(preview, (RevisionCompactionPreview{2, 4, 1, 3}));

    std::vector<std::pair<int, int>> progress;
    EntriesRepository::ProgressCallback onProgress = [&progress](int done, int total) {
        progress.emplace_back(done, total);
    };
    const auto result = syncWait(m_repo->compactRedundantRevisions(onProgress));
    // Seven revisions were looked at, the orphan included; three redundant ones and one orphan
    // went, and three stay. The preview counts the orphan among its rows to delete, hence 3 + 1 =
    // 4 in the next check.
    EXPECT_EQ(result, (RevisionCompactionResult{7, 3, 1, 3}));
    EXPECT_EQ(result.totalRemoved(), preview.revisionRowsToDelete);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    for (const auto gone : {at10, at11, tieLow, orphan}) EXPECT_FALSE(syncWait(m_repo->getEntryWithTags(gone))) << gone;
    for (const auto kept : {root, at12, tie, tieHigh, single, onlyRevision}) {
        EXPECT_TRUE(syncWait(m_repo->getEntryWithTags(kept))) << kept;
    }
    // The only attachment hung on at10 and the only proof on at11, so both tables empty out along
    // with those entries.
    EXPECT_EQ(count("SELECT count(*) FROM attachments"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM entry_proofs"), 0);
    // Tags that only deleted rows carried are gone; the kept one stays.
    EXPECT_EQ(count("SELECT count(*) FROM tags WHERE name IN ('OLD', 'ORPHANED')"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM tags WHERE name = 'KEEP'"), 1);

    // Nothing left to do: nothing deleted, and an unused tag row stays.
    sql([](SqlConnection& c) { c.execute("INSERT INTO tags (name) VALUES ('UNUSED')"); });
    // The largest family is now down to one revision, hence the last number.
    EXPECT_EQ(syncWait(m_repo->previewRevisionCompaction()), (RevisionCompactionPreview{0, 0, 0, 1}));
    // Three revisions are looked at and all three are kept.
    EXPECT_EQ(syncWait(m_repo->compactRedundantRevisions()), (RevisionCompactionResult{3, 0, 0, 3}));
    EXPECT_EQ(count("SELECT count(*) FROM tags WHERE name = 'UNUSED'"), 1);
}

TEST_F(RevisionsTest, PreviewOfOneFamilyOfThreeAndAnOrphan) {
    const auto root = add("root");
    for (int i = 0; i < 3; ++i) addRevision(root, "r", {}, kStart.plusSeconds(i * 3600));
    addOrphan(800);
    // Two of the three revisions are redundant and the orphan is the third row to delete; the last
    // number is the family's size.
    EXPECT_EQ(syncWait(m_repo->previewRevisionCompaction()), (RevisionCompactionPreview{1, 3, 1, 3}));
}

} // namespace
