#include "features/topics/domain/hybrid_topic_deriver.h"
#include "features/topics/domain/tag_cooccurrence_graph_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace velkaris;

namespace {

// Entries 1..count; `tags` maps a tag to the ids that carry it.
std::vector<TopicSourceEntry> collection(int count,
                                         const std::vector<std::pair<QString, std::vector<int>>>& tags) {
    std::vector<TopicSourceEntry> entries;
    for (int id = 1; id <= count; ++id)
        entries.push_back({id, {}, {}, 0, std::nullopt});
    for (const auto& [tag, ids] : tags) {
        for (const int id : ids)
            entries[static_cast<size_t>(id - 1)].tags.append(tag);
    }
    return entries;
}

std::vector<int> range(int from, int to) {
    std::vector<int> ids;
    for (int i = from; i <= to; ++i)
        ids.push_back(i);
    return ids;
}

// A on 1-5, B on 1-4 and 6, C on 10-14, D on 15-16, E on 17, F on 18;
// 7-9, 19 and 20 carry no tag.
std::vector<TopicSourceEntry> workedExample() {
    return collection(20, {{"A", range(1, 5)},
                           {"B", {1, 2, 3, 4, 6}},
                           {"C", range(10, 14)},
                           {"D", {15, 16}},
                           {"E", {17}},
                           {"F", {18}}});
}

std::vector<DerivedTopic> derive(const std::vector<TopicSourceEntry>& entries) {
    return kHybridTopicDeriver.derive(TagCooccurrenceGraphBuilder::build(entries));
}

const std::vector<DerivedTopic> kWorkedResult{{{"A", "B"}, "A"}, {{"C"}, "C"}};

TEST(TopicDerivationRules, WorkedExampleAndItsVariants) {
    EXPECT_EQ(derive(workedExample()), kWorkedResult);

    // An entry with only reserved tags still counts as a source entry.
    auto withReserved = workedExample();
    withReserved.push_back({21, {"TODO", "draft", "SYSTEM_TOPICS_SYNC"}, {}, 0, std::nullopt});
    const auto graph = TagCooccurrenceGraphBuilder::build(withReserved);
    EXPECT_EQ(graph.entryCount, 21);
    EXPECT_EQ(graph.tags, (QStringList{"A", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(kHybridTopicDeriver.derive(graph), kWorkedResult);

    // With 19 entries A, B and C are carried by more than a quarter: broad.
    auto shorter = workedExample();
    shorter.pop_back();
    EXPECT_TRUE(derive(shorter).empty());
}

TEST(TopicDerivationRules, ResultIgnoresOrderOfEntriesAndTagsAndLetterCase) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        auto entries = workedExample();
        std::shuffle(entries.begin(), entries.end(), random);
        for (auto& e : entries) {
            std::shuffle(e.tags.begin(), e.tags.end(), random);
            // The same name in another case on the same entry counts once.
            if (!e.tags.isEmpty() && round % 2)
                e.tags.append(e.tags.front().toLower());
        }
        EXPECT_EQ(derive(entries), kWorkedResult) << "round " << round;
    }
    // Names that differ only in case are one tag; surrounding blanks are not trimmed.
    const auto graph =
        TagCooccurrenceGraphBuilder::build(collection(3, {{"news", {1}}, {"NEWS", {2}}, {" NEWS", {3}}}));
    EXPECT_EQ(graph.tags, (QStringList{"NEWS", " NEWS"}));
    EXPECT_EQ(graph.entryCountOf("NEWS"), 2);
}

TEST(TopicDerivationRules, NoEntriesOrOnlyReservedTagsGiveNothing) {
    EXPECT_TRUE(derive({}).empty());
    std::vector<TopicSourceEntry> reserved;
    for (int i = 1; i <= 10; ++i)
        reserved.push_back({i, {"TRASH", "Private"}, {}, 0, std::nullopt});
    EXPECT_TRUE(derive(reserved).empty());
}

struct ThresholdCase {
    const char* name;
    int entries;
    std::vector<std::pair<QString, std::vector<int>>> tags;
    std::vector<DerivedTopic> expected;
};

class TopicDerivationThresholds : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(TopicDerivationThresholds, Derive) {
    const ThresholdCase& c = GetParam();
    EXPECT_EQ(derive(collection(c.entries, c.tags)), c.expected);
}

// Padding tags so that a component is a small share of all distinct tags.
std::vector<std::pair<QString, std::vector<int>>>
withPadding(std::vector<std::pair<QString, std::vector<int>>> tags, int padding, int firstEntry) {
    for (int i = 0; i < padding; ++i)
        tags.push_back({QStringLiteral("Z%1").arg(i), {firstEntry + i}});
    return tags;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TopicDerivationThresholds,
    ::testing::Values(
        // 7 common of a union of 20: strength exactly 0.35 links them. 80
        // entries keep both under the broad share (13/80).
        ThresholdCase{"StrengthExactlyAtLimitLinks",
                      80,
                      withPadding({{"P", range(1, 13)}, {"Q", range(7, 20)}}, 4, 30),
                      {{{"P", "Q"}, "Q"}}},
        // 2 common entries never link, however strong.
        ThresholdCase{"TwoCommonEntriesDoNotLink",
                      80,
                      withPadding({{"P", {1, 2, 3, 4, 5}}, {"Q", {1, 2, 6, 7, 8}}}, 4, 30),
                      {{{"P"}, "P"}, {{"Q"}, "Q"}}},
        // 4 linked tags of 10 distinct (0.4) are no cluster; each becomes its own topic.
        ThresholdCase{
            "ComponentAboveClusterShare",
            100,
            withPadding({{"K", range(1, 6)}, {"L", range(1, 6)}, {"M", range(1, 6)}, {"N", range(1, 6)}}, 6,
                        50),
            {{{"K"}, "K"}, {{"L"}, "L"}, {{"M"}, "M"}, {{"N"}, "N"}}},
        // Two linked tags reaching only 4 entries: no cluster, no single topics.
        ThresholdCase{
            "ClusterWithTooFewEntries", 40, withPadding({{"P", {1, 2, 3, 4}}, {"Q", {1, 2, 3}}}, 6, 20), {}},
        // A tag at exactly a quarter is usable; the cluster is named by the
        // most-used tag, the first in text order among equals.
        ThresholdCase{"NamingPrefersMostUsedThenTextOrder",
                      40,
                      withPadding({{"Y", range(1, 10)}, {"X", range(1, 10)}, {"W", range(1, 8)}}, 6, 20),
                      {{{"W", "X", "Y"}, "X"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The pair counting walks each entry's tags; it must find what testing every
// pair of tags finds.
TEST(TopicDerivationRules, SparseCountingEqualsTestingEveryPair) {
    std::mt19937 random(11);
    std::vector<TopicSourceEntry> entries;
    for (int id = 1; id <= 400; ++id) {
        TopicSourceEntry e{id, {}, {}, 0, std::nullopt};
        const int n = static_cast<int>(random() % 5);
        for (int k = 0; k < n; ++k)
            e.tags.append(QStringLiteral("t%1").arg(random() % 40));
        entries.push_back(e);
    }
    // An id given twice contributes once to each set.
    entries.push_back({5, {"t1", "t2"}, {}, 0, std::nullopt});
    const auto graph = TagCooccurrenceGraphBuilder::build(entries);

    QStringList names = graph.tags;
    std::sort(names.begin(), names.end());
    std::vector<TagCooccurrenceEdge> expected;
    for (int i = 0; i < names.size(); ++i) {
        for (int j = i + 1; j < names.size(); ++j) {
            const auto& a = graph.tagEntries[names[i]];
            const auto& b = graph.tagEntries[names[j]];
            const auto common = QSet<std::int64_t>(a).intersect(b).size();
            if (common == 0)
                continue;
            const auto both = QSet<std::int64_t>(a).unite(b).size();
            expected.push_back({names[i], names[j], common, double(common) / double(both)});
        }
    }
    EXPECT_EQ(graph.edges, expected);
    EXPECT_EQ(graph.entryCount, 401);
}

TEST(TopicDerivationRules, ContainmentOverlapIsMeasuredAgainstTheSecondSet) {
    EXPECT_DOUBLE_EQ(containmentOverlap({"A", "B", "C"}, {"A", "D"}), 0.5);
    EXPECT_DOUBLE_EQ(containmentOverlap({"A"}, {"A", "B", "C", "D"}), 0.25);
    EXPECT_DOUBLE_EQ(containmentOverlap({"A"}, {}), 0.0);
}

} // namespace
