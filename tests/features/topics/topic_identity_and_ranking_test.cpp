#include "features/topics/data/topics_repository.h"
#include "features/topics/domain/topic_entry_ranker.h"
#include "features/topics/domain/topic_identity_matcher.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velkaris;

namespace {

// Expected uids computed independently with python3:
//   uuid.uuid5(uuid.UUID("6f1c9a2e-7b4d-4e91-9c3a-00000000c002"), "|".join(
//       sorted(names, key=lambda t: t.encode("utf-16-be"))))
// over the upper-cased names.
TEST(TopicUid, IgnoresOrderCaseAndRepeatsAndSortsByUtf16Units) {
    EXPECT_EQ(TopicsRepository::uidForTags({"travel", "Food"}), "8854d0ac-a16e-588d-95e9-d53ce4f91e0b");
    EXPECT_EQ(TopicsRepository::uidForTags({"FOOD", "TRAVEL", "food"}),
              "8854d0ac-a16e-588d-95e9-d53ce4f91e0b");
    EXPECT_EQ(TopicsRepository::uidForTags({"b", "A"}), "382df445-bb32-5ed6-a820-e1bb2348fd6d");
    // Upper-casing by Unicode rules: ß becomes SS.
    EXPECT_EQ(TopicsRepository::uidForTags({"äpfel", "straße"}), "eefc4f12-e0c5-59fb-b98c-c65a6f0b44db");
    // A surrogate pair sorts before U+FF21 by UTF-16 code units (not by code point).
    EXPECT_EQ(TopicsRepository::uidForTags({QString(QChar(0xFF21)), QString::fromUtf8("\xF0\x9F\x98\x80")}),
              "4fc7ad69-9c1b-5ca3-9a62-ef189ff70513");
}

ExistingTopicRef ref(const QString& uid, const QSet<QString>& tags) {
    return {uid, uid, tags};
}
DerivedTopic topic(const QStringList& tags) {
    return {tags, tags.front()};
}

TEST(TopicIdentityMatcherTest, ContinuesAStoredTopicAboveHalfOfItsOwnTags) {
    const std::vector<ExistingTopicRef> stored{ref("u1", {"A", "B", "C", "D"})};
    auto m = kTopicIdentityMatcher.matchAll({topic({"A", "B", "C"}), topic({"X", "Y"})}, stored);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_FALSE(m[0].isNew);
    EXPECT_EQ(m[0].existingUid, "u1");
    EXPECT_TRUE(m[1].isNew);
    EXPECT_FALSE(m[1].existingUid);
    // Exactly half is not enough.
    EXPECT_TRUE(kTopicIdentityMatcher.matchAll({topic({"A", "B"})}, stored)[0].isNew);
    // New tags on the derived side do not matter.
    EXPECT_FALSE(
        kTopicIdentityMatcher.matchAll({topic({"A", "B", "C", "P", "Q", "R", "S"})}, stored)[0].isNew);
    // A stored topic without tags is never continued.
    EXPECT_TRUE(kTopicIdentityMatcher.matchAll({topic({"A"})}, {ref("u0", {})})[0].isNew);
}

TEST(TopicIdentityMatcherTest, OneToOneWithTiesToTheSmallerUidThenEarlierDerived) {
    // Both stored topics overlap 1.0: the smaller uid continues it.
    auto m = kTopicIdentityMatcher.matchAll({topic({"A", "B", "C", "D"})},
                                            {ref("u2", {"C", "D"}), ref("u1", {"A", "B"})});
    EXPECT_EQ(m[0].existingUid, "u1");
    // Two derived topics want one stored topic: the higher overlap wins, then the earlier one.
    m = kTopicIdentityMatcher.matchAll({topic({"A", "B"}), topic({"A", "B", "C"})},
                                       {ref("u1", {"A", "B", "C"})});
    EXPECT_TRUE(m[0].isNew);
    EXPECT_EQ(m[1].existingUid, "u1");
    m = kTopicIdentityMatcher.matchAll({topic({"A", "B"}), topic({"B", "A"})}, {ref("u1", {"A", "B"})});
    EXPECT_EQ(m[0].existingUid, "u1");
    EXPECT_TRUE(m[1].isNew);
}

// 2024-03-05 10:00:00 UTC
const Instant kNow = Instant::fromSeconds(1709632800);
Instant daysAgo(double days) {
    return kNow.plusMicros(static_cast<std::int64_t>(-days * 86'400'000'000.0));
}

TopicSourceEntry entry(std::int64_t id, const QStringList& tags, Instant updated, std::int64_t views = 0,
                       std::optional<Instant> lastView = std::nullopt) {
    return {id, tags, updated, views, lastView};
}

TEST(TopicEntryRankerTest, ScoresFollowTheRankingFormula) {
    const auto ranked = kTopicEntryRanker.rank(
        {
            entry(1, {"A", "B", "C", "D"}, daysAgo(0.5)),       // 2*sqrt2*0.5 + 1
            entry(2, {"x", "OTHER"}, kNow),                     // shares nothing: absent
            entry(3, {"a"}, kNow.plusSeconds(86400 * 3)),       // lower case matches; future counts as today
            entry(4, {"A"}, daysAgo(5000), 3, daysAgo(45.5)),   // 3650 days; ln 4; 0.5/e
            entry(5, {"B", "E"}, daysAgo(90.9), 0, daysAgo(0)), // 2*sqrt1*0.5 + 1/e + 0.5
        },
        {"A", "B"}, kNow);
    ASSERT_EQ(ranked.size(), 4u);
    const double e1 = 2 * std::sqrt(2.0) * 0.5 + 1;
    const double e3 = 2 + 1;
    const double e4 = 2 + std::exp(-3650.0 / 90) + std::log(4.0) + 0.5 * std::exp(-1.0);
    const double e5 = 1 + std::exp(-1.0) + 0.5;
    EXPECT_EQ(ranked[0].entryId, 4);
    EXPECT_NEAR(ranked[0].score, e4, 1e-12);
    EXPECT_EQ(ranked[1].entryId, 3);
    EXPECT_NEAR(ranked[1].score, e3, 1e-12);
    EXPECT_EQ(ranked[2].entryId, 1);
    EXPECT_NEAR(ranked[2].score, e1, 1e-12);
    EXPECT_NEAR(e1, 2.4142, 1e-4);
    EXPECT_EQ(ranked[3].entryId, 5);
    EXPECT_NEAR(ranked[3].score, e5, 1e-12);
}

TEST(TopicEntryRankerTest, EqualScoresGoByAscendingId) {
    const auto ranked = kTopicEntryRanker.rank(
        {entry(9, {"A"}, kNow), entry(2, {"A"}, kNow), entry(5, {"A"}, kNow)}, {"A"}, kNow);
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].entryId, 2);
    EXPECT_EQ(ranked[1].entryId, 5);
    EXPECT_EQ(ranked[2].entryId, 9);
    EXPECT_TRUE(kTopicEntryRanker.rank({}, {"A"}, kNow).empty());
}

TEST(TopicRelevance, SumsEntriesAndOpeningsDampedByTheLatestActivity) {
    EXPECT_DOUBLE_EQ(scoreTopicRelevance({}, std::nullopt, 0, kNow), 0.0);
    EXPECT_NEAR(scoreTopicRelevance({}, kNow, 3, kNow), 2.426, 1e-3);
    // Never opened, but counted openings still add (undamped without activity).
    EXPECT_NEAR(scoreTopicRelevance({}, std::nullopt, 3, kNow), 1.75 * std::log(4.0), 1e-12);

    // Latest activity 60 days ago keeps 0.25 + 0.75/e of the sum.
    const std::vector<TopicSourceEntry> old{entry(1, {"A"}, daysAgo(60), 1, daysAgo(70)),
                                            entry(2, {"A"}, daysAgo(80))};
    const double sum = std::exp(-60.0 / 90) + std::log(2.0) + std::exp(-80.0 / 90);
    EXPECT_NEAR(scoreTopicRelevance(old, std::nullopt, 0, kNow), sum * (0.25 + 0.75 * std::exp(-1.0)), 1e-12);
    EXPECT_NEAR(0.25 + 0.75 * std::exp(-1.0), 0.526, 1e-3);
    // A later view or opening is the latest activity.
    const std::vector<TopicSourceEntry> viewed{entry(1, {"A"}, daysAgo(60), 1, daysAgo(0))};
    EXPECT_NEAR(scoreTopicRelevance(viewed, std::nullopt, 0, kNow), std::exp(-60.0 / 90) + std::log(2.0),
                1e-12);
    EXPECT_NEAR(scoreTopicRelevance(old, daysAgo(0.5), 1, kNow), sum + 1.75 * std::log(2.0), 1e-12);
}

} // namespace
