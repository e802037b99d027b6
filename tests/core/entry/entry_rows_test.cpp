/*
 * Checks how EntryRows turns flat rows into the entries a list shows. Joined entry and tag rows
 * are grouped per entry, and revisions, linked by derivedFromEntryId, are laid over their root.
 * The root map and the canonical id tell which row stands for a family, and the last test covers
 * the change time an edit gets.
 */
#include "core/entry/entry_rows.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

const Instant kBase = Instant::fromSeconds(1700000000);

// Offsets are seconds after kBase. The uuid, title and content carry the id, so an expected
// "content 3" shows which row a merged value came from.
Entry row(std::int64_t id, std::optional<std::int64_t> parent, int updatedOffset, int createdOffset = 0) {
    Entry e;
    e.id = id;
    e.uuid = QStringLiteral("u%1").arg(id);
    e.title = QStringLiteral("title %1").arg(id);
    e.content = QStringLiteral("content %1").arg(id);
    e.createdAt = kBase.plusSeconds(createdOffset);
    e.updatedAt = kBase.plusSeconds(updatedOffset);
    e.derivedFromEntryId = parent;
    return e;
}

TEST(EntryRows, GroupsJoinRowsWithNormalisedUniqueTags) {
    const Entry a = row(1, std::nullopt, 0, 0);
    const Entry b = row(2, std::nullopt, 0, 5);
    const auto grouped = EntryRows::groupJoinRows({{a, " news"}, {a, "NEWS"}, {a, "tech"}, {b, std::nullopt}});
    ASSERT_EQ(grouped.size(), 2u);
    EXPECT_EQ(grouped[0].entry.id, 2); // newest createdAt first
    EXPECT_TRUE(grouped[0].tags.isEmpty());
    EXPECT_EQ(grouped[1].tags, (QStringList{"NEWS", "TECH"}));
}

TEST(EntryRows, DisplayRowsOverlayTheNewestRevision) {
    EntryWithTags root{row(1, std::nullopt, 0), {"TRASH"}};
    EntryWithTags older{row(2, 1, 5), {"OLD"}};
    EntryWithTags newer{row(3, 1, 7), {"NEW"}};
    newer.entry.title = std::nullopt;
    // Parent 5 is not among the rows, so this revision has no root to be laid over and is left
    // out, although its change time is the newest.
    EntryWithTags orphan{row(9, 5, 100), {}};
    EntryWithTags other{row(4, std::nullopt, 6), {}};
    const auto rows = EntryRows::mergeRevisionsIntoDisplayRows({root, older, newer, orphan, other});
    // The root sorts by the change time it takes from revision 3: 7 seconds puts it before entry 4
    // at 6, where its own 0 would put it second.
    ASSERT_EQ(rows.size(), 2u);
    const EntryWithTags& shown = rows[0];
    EXPECT_EQ(shown.entry.id, 1);
    EXPECT_EQ(shown.entry.uuid, root.entry.uuid);
    EXPECT_EQ(shown.entry.createdAt, root.entry.createdAt);
    EXPECT_EQ(shown.entry.content, "content 3");
    EXPECT_EQ(shown.entry.title, std::nullopt);
    EXPECT_EQ(shown.entry.updatedAt, newer.entry.updatedAt);
    EXPECT_EQ(shown.tags, QStringList{"NEW"}); // no longer in the trash
    EXPECT_EQ(rows[1].entry.id, 4);
}

TEST(EntryRows, EqualChangeTimesPreferTheHigherIdEverywhere) {
    const std::vector<Entry> rows{row(1, std::nullopt, 0), row(2, 1, 5), row(3, 1, 5)};
    EXPECT_EQ(EntryRows::canonicalIdByRootId(rows).value(1), 3);
    std::vector<EntryWithTags> withTags;
    for (const Entry& e : rows) withTags.push_back({e, {}});
    EXPECT_EQ(EntryRows::mergeRevisionsIntoDisplayRows(withTags)[0].entry.content, "content 3");
}

TEST(EntryRows, RootMapFollowsChainsAndSurvivesCycles) {
    // Row 7 names parent 5, which is absent, and still gets 5 as its root. Row 13 is not in the
    // loop but leads into it through 12.
    std::vector<Entry> rows{row(1, std::nullopt, 0), row(2, 1, 0), row(3, 1, 0), row(7, 5, 0),
                            row(11, 10, 0), row(10, 12, 0), row(12, 11, 0), row(13, 12, 0), row(20, 20, 0)};
    const auto map = EntryRows::rootIdMap(rows);
    EXPECT_EQ(map.value(1), 1);
    EXPECT_EQ(map.value(2), 1);
    EXPECT_EQ(map.value(3), 1);
    EXPECT_EQ(map.value(7), 5);
    // A damaged chain that loops must end, not hang, and keep its members one
    // family: every row on or behind the loop 10 -> 12 -> 11 -> 10 maps to
    // one root, the loop's lowest id, whichever row the walk starts at.
    for (const std::int64_t id : {10, 11, 12, 13}) EXPECT_EQ(map.value(id), 10) << id;
    EXPECT_EQ(map.value(20), 20) << "a row naming itself is its own root";
    EXPECT_EQ(EntryRows::canonicalIdByRootId({row(4, std::nullopt, 0)}).value(4), 4);
}

struct ChangeTimeCase {
    std::int64_t storedMs;
    std::int64_t nowMs;
    std::int64_t expectedSeconds;
};
class ChangeTimeRule : public ::testing::TestWithParam<ChangeTimeCase> {};

TEST_P(ChangeTimeRule, AlwaysMovesForwardInWholeSeconds) {
    const auto c = GetParam();
    EXPECT_EQ(EntryRows::nextUpdatedAt(Instant::fromMillis(c.storedMs), Instant::fromMillis(c.nowMs)).seconds(),
              c.expectedSeconds);
}

// The results fit the later of now in whole seconds and stored plus one: 5200 ms gives 5 after 4;
// 5700 ms also cuts to 5, which is not after 5, so 6; a clock behind at 5 still gives 10 after 9.
INSTANTIATE_TEST_SUITE_P(Cases, ChangeTimeRule,
                         ::testing::Values(ChangeTimeCase{4000, 5200, 5}, ChangeTimeCase{5000, 5700, 6},
                                           ChangeTimeCase{9000, 5000, 10}));

} // namespace
