#include "core/entry/link_owner_map.h"

#include <gtest/gtest.h>

#include <limits>

namespace velkaris {
namespace {

// Owners are kept and taken alike for rowids in the array's range, past it,
// at 0 and below, and for an owner equal to the array's empty mark; a rowid
// given twice counts once.
TEST(LinkOwnerMap, KeepsAndTakesOwnersWhereverTheRowidLies) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    const struct {
        std::int64_t rowid;
        std::int64_t owner;
    } links[] = {{1, 10}, {2, 10}, {7, 11}, {5000, 12}, {1000000000, 13}, {0, 14}, {-3, 15}, {9, lowest}};
    LinkOwnerMap map;
    map.clear(8);
    for (const auto& link : links) map.insert(link.rowid, link.owner);
    map.insert(7, 11);
    ASSERT_EQ(map.size(), 8);
    EXPECT_EQ(map.ownerOf(3), std::nullopt);
    EXPECT_EQ(map.take(3), std::nullopt);
    for (const auto& link : links) {
        EXPECT_EQ(map.ownerOf(link.rowid), link.owner) << link.rowid;
        EXPECT_EQ(map.take(link.rowid), link.owner) << link.rowid;
        EXPECT_EQ(map.take(link.rowid), std::nullopt) << link.rowid;
    }
    EXPECT_EQ(map.size(), 0);
    // Clearing forgets every owner.
    map.insert(4, 1);
    map.clear(0);
    EXPECT_EQ(map.size(), 0);
    EXPECT_EQ(map.ownerOf(4), std::nullopt);
}

} // namespace
} // namespace velkaris
