/*
 * Checks home screen rules that need neither database nor window: how the stored name of the start
 * view is read and written, and how duplicates and distinct tags are counted. The counts run both
 * with and without a fingerprint cache, which may save work but must not change a result. Where
 * one cache is passed from call to call while the rows change, the order of the calls is part of
 * the test.
 */
#include "core/settings/home_start_view_notifier.h"
#include "features/home/domain/duplicate_fingerprint_cache.h"
#include "features/home/domain/home_duplicate_count.h"
#include "core/settings/home_view.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

TEST(HomeStartView, StoredNamesMapExactlyAndChangesAreWritten) {
    // Names have to match exactly, case included: MindMap and List fall back to board like an
    // unknown name, while tags is read as mindmap.
    const std::vector<std::pair<QString, HomeView>> cases = {
        {"board", HomeView::board}, {"cloud", HomeView::cloud}, {"mindmap", HomeView::mindmap},
        {"tags", HomeView::mindmap}, {"list", HomeView::list},  {"MindMap", HomeView::board},
        {"List", HomeView::board},   {"", HomeView::board},     {"graphs", HomeView::board},
    };
    for (const auto& [text, view] : cases) {
        auto prefs = std::make_shared<PreferenceStore>();
        prefs->setString(HomeStartViewNotifier::kKey, text);
        EXPECT_EQ(HomeStartViewNotifier(prefs).state(), view) << text.toStdString();
    }
    auto prefs = std::make_shared<PreferenceStore>();
    HomeStartViewNotifier absent(prefs);
    EXPECT_EQ(absent.state(), HomeView::board);
    absent.setStartView(HomeView::mindmap);
    EXPECT_EQ(absent.state(), HomeView::mindmap);
    EXPECT_EQ(prefs->getString(HomeStartViewNotifier::kKey), "mindmap");
}

// Rows are alike in time and, unless told otherwise, in their tag, so a case differs only in what
// it spells out.
EntryWithTags row(std::int64_t id, std::optional<QString> uuid, QString content, QStringList tags = {"A"}) {
    EntryWithTags r;
    r.entry.id = id;
    r.entry.uuid = std::move(uuid);
    r.entry.content = std::move(content);
    r.entry.createdAt = Instant::fromSeconds(1700000000);
    r.entry.updatedAt = r.entry.createdAt;
    r.tags = std::move(tags);
    return r;
}

TEST(HomeDuplicateCount, UuidGroupsFirstThenFingerprints) {
    struct Case {
        const char* name;
        std::vector<EntryWithTags> rows;
        int expected;
    };
    // The expected number counts the rows beyond the first of each group, so three of a kind give
    // 2. An empty uuid counts as none, which lets such a row join the others by fingerprint.
    const std::vector<Case> cases = {
        {"no rows", {}, 0},
        // The third shares the first's content but the first is taken by its uuid group.
        {"uuid pass takes rows first",
         {row(1, "u1", "same"), row(2, "u1", "other"), row(3, "u2", "same")},
         1},
        {"two without uuid, same fingerprint", {row(1, std::nullopt, "x"), row(2, std::nullopt, "x")}, 1},
        {"three without uuid, same fingerprint",
         {row(1, std::nullopt, "x"), row(2, "", "x"), row(3, std::nullopt, "x")},
         2},
        {"tags are part of the fingerprint", {row(1, std::nullopt, "x", {"A"}), row(2, std::nullopt, "x", {"B"})}, 0},
        {"three of one uuid", {row(1, "u", "a"), row(2, "u", "b"), row(3, "u", "c")}, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(countHighConfidenceDuplicateRoots(c.rows), c.expected) << c.name;
        DuplicateFingerprintCache cache;
        EXPECT_EQ(countHighConfidenceDuplicateRoots(c.rows, &cache), c.expected) << c.name << " (cached)";
    }
}

TEST(HomeDuplicateCount, CacheComputesAgainOnlyForChangedRows) {
    std::vector<EntryWithTags> rows = {row(1, std::nullopt, "x"), row(2, std::nullopt, "y")};
    DuplicateFingerprintCache cache;
    EXPECT_EQ(countHighConfidenceDuplicateRoots(rows, &cache), 0);
    EXPECT_EQ(cache.computed(), 2);
    // An edit moves the change time; a retag changes the tags.
    rows[1].entry.content = "x";
    rows[1].entry.updatedAt = rows[1].entry.updatedAt.plusSeconds(1);
    EXPECT_EQ(countHighConfidenceDuplicateRoots(rows, &cache), 1);
    // One more than the 2 before: row 1 has not changed and is answered from the cache, only row 2
    // is worked out again.
    EXPECT_EQ(cache.computed(), 3);
    rows[1].tags = {"B"};
    EXPECT_EQ(countHighConfidenceDuplicateRoots(rows, &cache), 0);
    EXPECT_EQ(cache.computed(), 4);
    // The ids given are those to keep, so the fingerprint of row 2 goes.
    cache.prune({1});
    EXPECT_EQ(cache.size(), 1);
}

TEST(HomeDistinctTags, CountedTheSameWithTheCacheAndAfterRetags) {
    std::vector<EntryWithTags> rows = {row(1, "u", "x", {"A", "B"}), row(2, "u", "y", {"B"}), row(3, std::nullopt, "z", {}),
                                       row(4, std::nullopt, "w", {"a", "C"})};
    DuplicateFingerprintCache cache;
    // A, B, a and C: names that differ only in case are counted apart.
    EXPECT_EQ(countDistinctTags(rows), 4);
    EXPECT_EQ(countDistinctTags(rows, &cache), 4);
    // A retag (without a new change time) is seen; names only some rows
    // carried no longer count once those rows are gone.
    rows[3].tags = {"B"};
    // The last row gave up a and C for B, which leaves A and B.
    EXPECT_EQ(countDistinctTags(rows, &cache), 2);
    rows.pop_back();
    rows.erase(rows.begin());
    // The first and last rows are gone; of the two left, one carries B and the other no tag.
    EXPECT_EQ(countDistinctTags(rows, &cache), 1);
    EXPECT_EQ(countDistinctTags(std::vector<EntryWithTags>{}, &cache), 0);
}

} // namespace
