/*
 * Runs the entries repository against the fixture's database and clock and checks what it stores,
 * lists and reports. Direct SQL is used for two things: to plant rows the repository would not
 * write itself, such as lower-case tag names or old trash stamps, and to look at tables behind its
 * back. The later tests hold watched queries, which rerun after writes and deliver through the
 * event loop, so they wait with a timeout instead of comparing at once.
 */
#include "core/entry/entries_repository_fixture.h"
#include "core/entry/entry_stream_providers.h"
#include "core/tags/tag_utils.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace velkaris;
using namespace velkaris::test;

namespace {

TEST_F(EntriesRepositoryTest, TagsAreNormalisedSharedAndMatchedAcrossCase) {
    // The first two names share the normal form NEWS and the empty one is dropped, so one tag
    // remains; entry b then reuses its row.
    const auto first = add("a", {" news", "News", ""});
    EXPECT_EQ(get(first).tags, QStringList{"NEWS"});
    add("b", {"news"});
    EXPECT_EQ(sql([](SqlConnection& c) { return c.scalar("SELECT count(*) FROM tags"); }), SqlValue(std::int64_t(1)));

    // A stored lower-case row is found again and renamed; one with a leading
    // blank is not matched.
    sql([](SqlConnection& c) {
        c.execute("INSERT INTO tags (name) VALUES ('work')");
        c.execute("INSERT INTO tags (name) VALUES (' misc')");
    });
    // WORK takes over the stored 'work' row, while 'misc' does not match ' misc' and needs a row
    // of its own. Upper-casing turns ß into SS.
    const auto id = add("c", {"WORK", "misc", "straße"});
    EXPECT_EQ(get(id).tags, (QStringList{"WORK", "MISC", "STRASSE"}));
    EXPECT_EQ(sql([](SqlConnection& c) { return c.scalar("SELECT count(*) FROM tags WHERE name = 'work'"); }),
              SqlValue(std::int64_t(0)));
    // Names are normalised on reading too, so the rows ' misc' and 'MISC' show as one name.
    EXPECT_EQ(syncWait(m_repo->getAllTagNames()), (QStringList{"MISC", "NEWS", "STRASSE", "WORK"}));
}

TEST_F(EntriesRepositoryTest, AStoredTagWithAByteOrderMarkReadsAsItsNormalForm) {
    // Older versions stored names as pasted; the byte-order mark is white
    // space to the tag rules, so it must not make a second tag.
    const auto id = add("x", {"WORK"});
    sql([id](SqlConnection& c) {
        c.execute(QStringLiteral("INSERT INTO tags (name) VALUES (?)"), {QStringLiteral("\uFEFFwork")});
        // last_insert_rowid() means the tag inserted just above, so no other insert may come
        // between these two statements.
        c.execute("INSERT INTO entry_tags (entry_id, tag_id) VALUES (?, last_insert_rowid())", {id});
    });
    // The entry is now linked to two tag rows, but both read as WORK.
    EXPECT_EQ(syncWait(m_repo->getAllEntriesWithTags()).front().tags, QStringList{"WORK"});
    EXPECT_EQ(syncWait(m_repo->getAllTagNames()), QStringList{"WORK"});
}

TEST_F(EntriesRepositoryTest, ThreeUpdatesWithinOneSecondGetThreeSuccessiveSeconds) {
    const auto id = add("x", {});
    for (int i = 0; i < 3; ++i) {
        // The clock reaches only 300 ms in all, so the seconds checked below come from the update
        // rule: each update lands at least one second after the previous change time.
        m_clock->advanceMillis(100);
        syncWait(m_repo->updateEntry(id, QStringLiteral("v%1").arg(i), std::nullopt, {}, {}));
    }
    EXPECT_EQ(get(id).entry.updatedAt.seconds(), kStart.seconds() + 3);
    EXPECT_EQ(get(id).entry.createdAt, kStart);
}

TEST_F(EntriesRepositoryTest, UpdatingAMissingEntryFailsAndWritesNothing) {
    EXPECT_ANY_THROW(syncWait(m_repo->updateEntry(42, "x", std::nullopt, {}, {"NEW"})));
    // The tag NEW must not be left behind by the failed update.
    EXPECT_EQ(sql([](SqlConnection& c) { return c.scalar("SELECT count(*) FROM tags"); }), SqlValue(std::int64_t(0)));
}

TEST_F(EntriesRepositoryTest, DisplayRowsShowRootsWithNewestRevisionAndKeepEverything) {
    const auto root = add("root", {"A"});
    addRevision(root, "rev 1", {"B"}, kStart.plusSeconds(5));
    addRevision(root, "rev 2", {"C"}, kStart.plusSeconds(7));
    add("draft", {"DRAFT"});
    add("private", {"PRIVATE"});
    add("sys", {"SYSTEM_TOPICS_SYNC"});
    const auto rows = syncWait(m_repo->getAllEntriesWithTags());
    // Six rows were stored. The two revisions fold into their root, which leaves four; draft,
    // private and system entries are not filtered out here.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].entry.id, root);
    EXPECT_EQ(rows[0].entry.content, "rev 2");
    // The newest revision's tags replace the root's; they are not added to them.
    EXPECT_EQ(rows[0].tags, QStringList{"C"});
    EXPECT_EQ(syncWait(m_repo->getAllRawEntriesWithTags()).size(), 6u);
    // The system tag is hidden from the list of names although its entry is among the rows above.
    EXPECT_FALSE(syncWait(m_repo->getAllTagNames()).contains("SYSTEM_TOPICS_SYNC"));
}

// The lists are read in plain scans rather than through the entry join; they
// must give what grouping the join gives, also for gaps in the ids, tag rows
// that differ only in blanks and case, entries without tags, orphan
// revisions and equal creation times.
TEST_F(EntriesRepositoryTest, ListsEqualTheGroupedEntryJoin) {
    const auto a = add("a", {"A", "B"});
    // Deleted further down to leave a gap in the ids.
    const auto gone = add("gone", {"A"});
    const auto b = add("b", {}, {.createdAt = kStart});
    add("c", {"C", "A"}, {.createdAt = kStart.plusSeconds(-60)});
    addRevision(a, "a edited", {"B", "D"}, kStart.plusSeconds(9));
    sql([](SqlConnection& c) { c.exec("PRAGMA foreign_keys = OFF"); });
    addRevision(999, "orphan", {"E"}, kStart.plusSeconds(3));
    sql([](SqlConnection& c) { c.exec("PRAGMA foreign_keys = ON"); });
    syncWait(m_repo->deleteEntry(gone));
    sql([b](SqlConnection& c) {
        c.execute("INSERT INTO tags (name) VALUES (' news')");
        c.execute("INSERT INTO tags (name) VALUES ('News')");
        // Matches both ' news' and 'News', so entry b gets two links that must collapse into one
        // NEWS.
        c.execute("INSERT INTO entry_tags (entry_id, tag_id) SELECT ?, id FROM tags WHERE upper(trim(name)) = 'NEWS'",
                  {b});
    });
    // The reference result: the full join, grouped in memory.
    const auto joined = sql([](SqlConnection& c) { return EntryRows::groupJoinRows(EntryStoreStatements(c).joinRows()); });
    const auto raw = syncWait(m_repo->getAllRawEntriesWithTags());
    EXPECT_EQ(raw, joined);
    EXPECT_EQ(syncWait(m_repo->getAllEntriesWithTags()), EntryRows::mergeRevisionsIntoDisplayRows(joined));
    // a, b, c, the revision of a and the orphan; the deleted entry is gone.
    ASSERT_EQ(raw.size(), 5u);
    const auto bRow = std::find_if(raw.begin(), raw.end(), [b](const EntryWithTags& r) { return r.entry.id == b; });
    EXPECT_EQ(bRow->tags, QStringList{"NEWS"});
}

TEST_F(EntriesRepositoryTest, TrashStampsFirstRestoresAndPurgesAfterThirtyWholeDays) {
    const auto id = add("x", {"A"}, {.metadata = "url=x"});
    syncWait(m_repo->moveToTrash(id));
    auto trashed = get(id);
    EXPECT_TRUE(TrashTag::isTrashed(trashed.tags));
    // The stamp becomes the first metadata line, ahead of the url=x that was there, and is the
    // fixture clock's time in UTC.
    EXPECT_TRUE(trashed.entry.metadata.startsWith("trashedAt=2024-03-05T10:00:00.000Z\n"));
    const Instant stampedAt = trashed.entry.updatedAt;
    syncWait(m_repo->moveToTrash(id)); // already trashed: nothing changes
    EXPECT_EQ(get(id).entry.updatedAt, stampedAt);
    syncWait(m_repo->restoreFromTrash(id));
    // Restoring takes out the stamp line and the trash tag and leaves the rest as it was before.
    EXPECT_EQ(get(id).entry.metadata, "url=x");
    EXPECT_EQ(get(id).tags, QStringList{"A"});

    const auto keep = add("keep", {});
    const auto drop = add("drop", {});
    syncWait(m_repo->moveToTrash(keep));
    syncWait(m_repo->moveToTrash(drop));
    sql([=](SqlConnection& c) {
        // Exactly 30 days old: the limit itself already counts as expired.
        const Instant thirty = kStart.plusMicros(-30 * TrashTag::kDayMicros);
        // 29 * 24 + 23 = 719 hours, one short of 30 days, so this entry must survive even though
        // rounding up would give 30.
        const Instant almost = kStart.plusMicros(-(29 * 24 + 23) * 3'600'000'000LL);
        c.execute("UPDATE entries SET metadata = ? WHERE id = ?", {"trashedAt=" + thirty.toIsoUtc(), drop});
        // The stamps are backdated in place, which leaves the clock alone; only drop is old enough
        // to be purged.
        c.execute("UPDATE entries SET metadata = ? WHERE id = ?", {"trashedAt=" + almost.toIsoUtc(), keep});
    });
    EXPECT_EQ(syncWait(m_repo->purgeExpiredTrash()), 1);
    EXPECT_FALSE(syncWait(m_repo->getEntryWithTags(drop)).has_value());
    EXPECT_TRUE(syncWait(m_repo->getEntryWithTags(keep)).has_value());
}

TEST_F(EntriesRepositoryTest, CleanupMovesMetadataBlocksOnceAndReportsProgress) {
    const auto messy = add(QStringLiteral("Hello\n── Metadata ──\nurl=x"), {}, {.metadata = "a=1"});
    const auto clean = add("clean", {"A"});
    const Instant cleanUpdated = get(clean).entry.updatedAt;
    QList<QPair<int, int>> progress;
    const auto result =
        syncWait(m_repo->cleanupAllEntries([&](int done, int total) { progress.append({done, total}); }));
    // Two entries were looked at and one was changed.
    EXPECT_EQ(result, (EntriesCleanupResult{2, 1}));
    // A step that takes long repeats the count before it; those repeats aside,
    // one report per entry and the last once more when the run ends.
    ASSERT_GE(progress.size(), 3);
    EXPECT_EQ(progress.first(), (QPair<int, int>{1, 2}));
    EXPECT_EQ(progress.last(), (QPair<int, int>{2, 2}));
    // std::unique drops neighbouring repeats only, so a count that went backwards would still
    // show.
    progress.erase(std::unique(progress.begin(), progress.end()), progress.end());
    EXPECT_EQ(progress, (QList<QPair<int, int>>{{1, 2}, {2, 2}}));
    EXPECT_EQ(get(messy).entry.content, "Hello");
    // Lines from the block in the content go after the metadata already stored.
    EXPECT_EQ(get(messy).entry.metadata, "a=1\nurl=x");
    // An entry with nothing to move is not written at all, so its change time stays.
    EXPECT_EQ(get(clean).entry.updatedAt, cleanUpdated);
    // A second run finds nothing more to change.
    EXPECT_EQ(syncWait(m_repo->cleanupAllEntries()), (EntriesCleanupResult{2, 0}));
}

TEST_F(EntriesRepositoryTest, WatchedListsFollowWritesOncePerBurst) {
    auto watched = m_repo->watchAllEntriesWithTags();
    // The spy has to be in place before the event loop runs, or the first result could be missed.
    QSignalSpy spy(watched.get(), &NotifierBase::changed);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_TRUE(watched->state().value()->empty());
    const int runsBefore = watched->runCount();
    // Five writes queued back to back form one burst.
    std::vector<QCoro::Task<std::int64_t>> writes;
    for (int i = 0; i < 5; ++i) writes.push_back(m_repo->addEntry(QStringLiteral("e%1").arg(i), {}, std::nullopt));
    for (auto& w : writes) syncWait(std::move(w));
    QTRY_COMPARE_WITH_TIMEOUT(watched->state().value()->size(), size_t(5), 5000);
    // Gives a late rerun the time to happen, so that it is counted below.
    velkaris::test::pumpEvents(50);
    // One rerun per write would make five; a burst may cost two at most.
    EXPECT_LE(watched->runCount() - runsBefore, 2);
}

TEST_F(EntriesRepositoryTest, EntryStreamsAreSharedPerContainerAndFollowTheStore) {
    ProviderContainer container;
    // The overrides come before the first read, so the streams are built on the fixture's database
    // and clock, and the add below reaches them.
    container.overrideWithValue(databaseProvider, m_worker);
    container.overrideWithValue(clockProvider, std::shared_ptr<Clock>(m_clock));
    auto all = container.read(allEntriesProvider);
    auto recent = container.read(recentEntriesProvider);
    // Every screen that reads the provider shares its one query.
    EXPECT_EQ(container.read(allEntriesProvider), all);
    EXPECT_EQ(container.read(recentEntriesProvider), recent);
    EXPECT_EQ(recent, all) << "one query serves both names";
    QTRY_VERIFY_WITH_TIMEOUT(all->state().value() && recent->state().value(), 5000);

    const auto id = add("fresh", {"A"});
    auto holds = [id](const WatchedQuery<EntryList>& q) {
        // Before the first result there is no list, which counts as not holding the entry.
        const auto& rows = q.state().value();
        return rows && std::any_of(rows->begin(), rows->end(), [id](const auto& e) { return e.entry.id == id; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(holds(*all) && holds(*recent), 5000);

    // A new store (an erase or a restore rebuilds it) gives new queries.
    container.invalidate(entriesRepositoryProvider);
    EXPECT_NE(container.read(allEntriesProvider), all);
}

TEST_F(EntriesRepositoryTest, EntryIdsWithAttachmentsFollowTheRows) {
    const auto first = add("one");
    const auto second = add("two");
    auto watched = m_repo->watchEntryIdsWithAttachments();
    QTRY_VERIFY_WITH_TIMEOUT(watched->state().value().has_value(), 5000);
    EXPECT_TRUE(watched->state().value()->isEmpty());

    // Two rows of one entry name it once.
    syncWait(m_repo->insertAttachment(first, "a.pdf", "document", "application/pdf", "a.pdf", 1));
    syncWait(m_repo->insertAttachment(first, "b.pdf", "document", "application/pdf", "b.pdf", 1));
    QTRY_COMPARE_WITH_TIMEOUT(*watched->state().value(), (QSet<std::int64_t>{first}), 5000);

    const auto row = syncWait(m_repo->insertAttachment(second, "c.pdf", "document", "application/pdf", "c.pdf", 1));
    QTRY_COMPARE_WITH_TIMEOUT(*watched->state().value(), (QSet<std::int64_t>{first, second}), 5000);
    // This was the only attachment of the second entry, so its id leaves the set.
    syncWait(m_repo->deleteAttachmentRow(row.id));
    QTRY_COMPARE_WITH_TIMEOUT(*watched->state().value(), (QSet<std::int64_t>{first}), 5000);
}

TEST_F(EntriesRepositoryTest, UpdatingAProvenRootMarksItsProofStale) {
    const auto id = add("proven", {"A"});
    // Plants the confirmed proof directly, as the test needs only its status.
    sql([=](SqlConnection& c) {
        c.execute("INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, submitter_address, status, "
                  "created_at, verified_at) VALUES (?, 'x', 'y', '', 'confirmed', 1, 1)",
                  {id});
    });
    // updateEntry writes to the row it is given and does not fork, even for a proven root; the
    // proof row stays but no longer counts as confirmed.
    syncWait(m_repo->updateEntry(id, "changed", std::nullopt, {}, {"A"}));
    EXPECT_EQ(sql([](SqlConnection& c) { return c.scalar("SELECT status FROM entry_proofs"); }),
              SqlValue(QStringLiteral("stale")));
}

} // namespace
