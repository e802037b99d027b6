/*
 * Checks that BackupEntryCounts splits backup rows into those outside and inside the trash and,
 * for bundles, counts the roots, from which the number of revision copies follows.
 */
#include "core/backup/backup_entry_counts.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

BackupEntry bundleEntry(std::int64_t id, std::optional<std::int64_t> root = std::nullopt) {
    BackupEntry e;
    e.id = id;
    e.content = QStringLiteral("c%1").arg(id);
    e.derivedFromEntryId = root;
    return e;
}

TEST(BackupEntryCounts, bundleCountsRowsAndRootsByEachRowsOwnTags) {
    BackupBundle bundle;
    for (std::int64_t id : {1, 2, 3})
        bundle.entries.push_back(bundleEntry(id));
    bundle.entries.push_back(bundleEntry(4, 1));
    bundle.entries.push_back(bundleEntry(5, 1));
    bundle.tags = {{10, "WORK"}, {11, "TRASH"}, {12, "trash"}, {13, " TRASH "}};

    // Entries 4 and 5 derive from 1, so five rows have three roots and the other two are copies.
    const BackupEntryCounts plain = BackupEntryCounts::fromBundle(bundle);
    EXPECT_EQ(plain, (BackupEntryCounts{5, 0, 3}));
    EXPECT_EQ(plain.total(), 5);
    EXPECT_EQ(plain.revisionCopies(), 2);

    // The revision carries the trash tag, its root does not; a lower-case
    // trash tag counts, one with blanks around it does not; a link to a tag
    // the bundle does not hold is ignored.
    bundle.entryTags = {{4, 11}, {1, 10}, {2, 12}, {3, 13}, {5, 99}};
    const BackupEntryCounts tagged = BackupEntryCounts::fromBundle(bundle);
    // Entries 4 and 2 are linked to tags 11 and 12, so the five rows split into 3 and 2, while the
    // roots stay 1, 2 and 3 because being in the trash does not remove a root.
    EXPECT_EQ(tagged, (BackupEntryCounts{3, 2, 3}));
    EXPECT_EQ(tagged.revisionCopies(), 2);
}

TEST(BackupEntryCounts, revisionCopiesNeedKnownNotesAndAreNeverNegative) {
    const auto rows = BackupEntryCounts::fromTaggedRows({{1, {}}, {2, {"Trash"}}, {3, {"A", "B"}}});
    EXPECT_EQ(rows, (BackupEntryCounts{2, 1, std::nullopt}));
    EXPECT_EQ(rows.revisionCopies(), 0);
    // 2 rows less 5 roots would be -3; the result stops at 0.
    EXPECT_EQ((BackupEntryCounts{2, 0, 5}).revisionCopies(), 0);
    EXPECT_EQ(BackupEntryCounts::fromBundle(BackupBundle{}), (BackupEntryCounts{0, 0, 0}));
}

TEST(BackupEntryCounts, theHiddenTopicsEntryCountsNowhere) {
    BackupBundle bundle;
    bundle.entries = {bundleEntry(1), bundleEntry(2)};
    bundle.tags = {{10, "system_topics_sync"}};
    bundle.entryTags = {{2, 10}};
    EXPECT_EQ(BackupEntryCounts::fromBundle(bundle), (BackupEntryCounts{1, 0, 1}));
    // The hidden tag is matched in either case and outweighs the trash tag.
    EXPECT_EQ(BackupEntryCounts::fromTaggedRows({{2, {"SYSTEM_TOPICS_SYNC", "TRASH"}}}),
              (BackupEntryCounts{0, 0, std::nullopt}));
}

} // namespace
} // namespace velkaris
