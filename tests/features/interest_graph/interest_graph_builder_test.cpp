#include "features/interest_graph/domain/interest_graph_builder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

namespace velkaris {
namespace {

EntryWithTags interestEntry(std::int64_t id, QStringList tags, QDateTime created = {}) {
    EntryWithTags e;
    e.entry.id = id;
    e.entry.content = QStringLiteral("entry %1").arg(id);
    e.entry.createdAt =
        Instant::fromDateTime(created.isValid() ? created : QDateTime(QDate(2025, 6, 1), QTime(9, 0)));
    e.tags = std::move(tags);
    return e;
}

std::vector<EntryWithTags> interestEntries(const QList<QStringList>& tagLists) {
    std::vector<EntryWithTags> entries;
    for (int i = 0; i < tagLists.size(); ++i)
        entries.push_back(interestEntry(i + 1, tagLists[i]));
    return entries;
}

// "TAG:community" per node in node order.
QStringList communitiesOf(const InterestGraphData& graph) {
    QStringList out;
    for (const InterestGraphNode& n : graph.nodes)
        out << QStringLiteral("%1:%2").arg(n.tag).arg(n.community);
    return out;
}

struct CommunityCase {
    const char* name;
    QList<QStringList> entries;
    QStringList expected;
};

class InterestCommunities : public ::testing::TestWithParam<CommunityCase> {};

TEST_P(InterestCommunities, GroupsTagsByStrongPairs) {
    const CommunityCase& c = GetParam();
    const InterestGraphData graph = InterestGraphBuilder::build(interestEntries(c.entries), 8);
    EXPECT_EQ(communitiesOf(graph), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterestCommunities,
    ::testing::Values(
        CommunityCase{"singleTag", {{"A"}, {" A ", "A"}}, {"A:0"}},
        // One shared entry and nothing else: similarity 1.
        CommunityCase{"pairSimilarityOne", {{"A", "B"}}, {"A:0", "B:0"}},
        // 1 / (4 + 4 - 1) = 1/7 < 0.25: two communities of one tag.
        CommunityCase{
            "weakPairStaysApart", {{"A", "B"}, {"A"}, {"A"}, {"A"}, {"B"}, {"B"}, {"B"}}, {"A:0", "B:1"}},
        // B-C is the only tie between {A, B} and {C, D}; A-B and C-D tie
        // single tags and stay.
        CommunityCase{"chainLosesMiddleBridge",
                      {{"A", "B"}, {"A", "B"}, {"B", "C"}, {"B", "C"}, {"C", "D"}, {"C", "D"}},
                      {"B:0", "C:1", "A:0", "D:1"}},
        // A triangle has no bridge at all.
        CommunityCase{"triangleStaysWhole",
                      {{"A", "B"}, {"B", "C"}, {"C", "A"}, {"C", "D"}},
                      {"C:0", "A:0", "B:0", "D:0"}},
        // Equal sizes: the group whose first tag sorts first is number 0,
        // though the other group holds the most used tag.
        CommunityCase{"equalSizesByFirstTag",
                      {{"M", "N"}, {"M", "N"}, {"M"}, {"B", "A"}},
                      {"M:1", "N:1", "A:0", "B:0"}},
        // Equal counts order the nodes by UTF-16 code units (uppercase
        // before lowercase, ART before BOOK).
        CommunityCase{"equalCountsByCodeUnit", {{"BOOK"}, {"ART"}, {"art"}}, {"ART:0", "BOOK:1", "art:2"}}),
    [](const ::testing::TestParamInfo<CommunityCase>& info) { return std::string(info.param.name); });

TEST(InterestGraphBuilder, CountsReferencesAndNeighbours) {
    EXPECT_TRUE(InterestGraphBuilder::build({}, 8).isEmpty());
    EXPECT_EQ(InterestGraphBuilder::build({interestEntry(1, {" ", ""})}, 8).maxCount(), 0);

    const InterestGraphData weak = InterestGraphBuilder::build(
        interestEntries({{"A", "B"}, {"A"}, {"A"}, {"A"}, {"B"}, {"B"}, {"B"}}), 8);
    ASSERT_EQ(weak.nodes.size(), 2);
    // Not linked, still neighbours with one shared entry.
    EXPECT_EQ(weak.nodes[0].neighbours, (QList<InterestNeighbour>{{"B", 1}}));
    EXPECT_EQ(weak.nodes[1].neighbours, (QList<InterestNeighbour>{{"A", 1}}));
    EXPECT_EQ(weak.nodes[0].count, 4);
    EXPECT_EQ(weak.minCount(), 4);

    // Repeats on one entry count once; neighbour lists follow node order.
    const InterestGraphData g =
        InterestGraphBuilder::build(interestEntries({{"C", "A", "A"}, {"B", "A"}, {"C", "B", "A"}}), 8);
    ASSERT_EQ(g.nodes.size(), 3);
    EXPECT_EQ(g.nodes[0].tag, "A");
    EXPECT_EQ(g.nodes[0].count, 3);
    EXPECT_EQ(g.nodes[0].neighbours, (QList<InterestNeighbour>{{"B", 2}, {"C", 2}}));
    ASSERT_EQ(g.nodes[0].entries.size(), 3);
    EXPECT_EQ(g.nodes[0].entries[2].entryId, 3);
    EXPECT_EQ(g.nodes[0].entries[0].label, "entry 1");
    EXPECT_EQ(g.maxCount(), 3);
    EXPECT_EQ(g.minCount(), 2);
}

// Entries without tags sit between tagged ones: every node still lists its
// own entries, in input order, each under its own label.
TEST(InterestGraphBuilder, EntryListsSkipUntaggedEntries) {
    const InterestGraphData g = InterestGraphBuilder::build(
        interestEntries({{"A", "B"}, {" "}, {}, {"B"}, {"C", "A"}, {"B", "C"}}), 8);
    QStringList lists;
    for (const InterestGraphNode& n : g.nodes) {
        QStringList refs;
        for (const TagEntryRef& ref : n.entries)
            refs << QStringLiteral("%1=%2").arg(ref.entryId).arg(ref.label);
        lists << n.tag + QStringLiteral(": ") + refs.join(QStringLiteral(", "));
    }
    EXPECT_EQ(lists, (QStringList{"B: 1=entry 1, 4=entry 4, 6=entry 6", "A: 1=entry 1, 5=entry 5",
                                  "C: 5=entry 5, 6=entry 6"}));
}

TEST(InterestGraphBuilder, ColourIndicesWrapThePalette) {
    QList<QStringList> lists;
    for (int i = 0; i < 10; ++i)
        lists << QStringList{QStringLiteral("T%1").arg(i)};
    const InterestGraphData graph = InterestGraphBuilder::build(interestEntries(lists), 8);
    ASSERT_EQ(graph.nodes.size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(graph.nodes[i].community, i);
        EXPECT_EQ(graph.nodes[i].colorIndex, i % 8);
    }
    for (const int palette : {0, -3})
        for (const InterestGraphNode& n : InterestGraphBuilder::build(interestEntries(lists), palette).nodes)
            EXPECT_EQ(n.colorIndex, 0);
}

// Local calendar days, also in a zone with clock changes.
class InterestBerlinTime : public ::testing::Test {
protected:
    InterestBerlinTime() : m_old(qgetenv("TZ")) {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    ~InterestBerlinTime() override {
        if (m_old.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_old);
        tzset();
    }
    static QDateTime at(int y, int m, int d, int h, int min = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
    }
    static const InterestGraphNode& only(const InterestGraphData& g) { return g.nodes.front(); }

private:
    QByteArray m_old;
};

TEST_F(InterestBerlinTime, DaysSinceLastUseCountsCalendarDays) {
    struct Case {
        QDateTime used;
        QDateTime now;
        double days;
        bool today;
    };
    const Case cases[] = {
        {at(2025, 6, 10, 0, 5), at(2025, 6, 10, 23, 0), 0, true},
        {at(2025, 6, 9, 23, 59), at(2025, 6, 10, 0, 1), 1, false},
        // Spring: 30 March 2025 has 23 hours; yesterday is one day back.
        {at(2025, 3, 30, 1, 0), at(2025, 3, 31, 0, 30), 1, false},
        {at(2025, 3, 29, 12, 0), at(2025, 4, 2, 8, 0), 4, false},
        // Autumn: 26 October 2025 has 25 hours.
        {at(2025, 10, 25, 23, 30), at(2025, 10, 26, 23, 30), 1, false},
        {at(2025, 10, 26, 0, 10), at(2025, 10, 26, 23, 50), 0, true},
        {at(2025, 10, 20, 12, 0), at(2025, 10, 30, 12, 0), 10, false},
    };
    for (const Case& c : cases) {
        const InterestGraphData g = InterestGraphBuilder::build({interestEntry(1, {"A"}, c.used)}, 8, c.now);
        EXPECT_EQ(only(g).daysSinceLastUse, c.days) << c.used.toString().toStdString();
        EXPECT_EQ(only(g).usedToday, c.today) << c.used.toString().toStdString();
    }
    // The newest entry with the tag counts, whatever the input order.
    const InterestGraphData g = InterestGraphBuilder::build({interestEntry(1, {"A"}, at(2025, 6, 1, 9)),
                                                             interestEntry(2, {"A"}, at(2025, 6, 8, 9)),
                                                             interestEntry(3, {"A"}, at(2025, 6, 3, 9))},
                                                            8, at(2025, 6, 10, 9));
    EXPECT_EQ(only(g).daysSinceLastUse, 2);
}

TEST(InterestGraphBridges, LongChainIsSearchedWithoutRecursion) {
    // Deep enough that one call frame per tag would exhaust the stack.
    const int n = 1000000;
    QList<InterestGraphBuilder::Link> links;
    links.reserve(n - 1);
    for (int i = 0; i + 1 < n; ++i)
        links.push_back({i, i + 1});
    const QSet<int> bridges = InterestGraphBuilder::bridgesBetweenGroups(n, links);
    // Every link but the two end ones splits the chain into parts of two
    // or more tags.
    EXPECT_EQ(bridges.size(), n - 3);
    EXPECT_FALSE(bridges.contains(0));
    EXPECT_TRUE(bridges.contains(1));
    EXPECT_FALSE(bridges.contains(n - 2));

    // Two triangles joined by one link: only that link; a cycle has none.
    const QList<InterestGraphBuilder::Link> bowtie{{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 5}, {5, 3}};
    EXPECT_EQ(InterestGraphBuilder::bridgesBetweenGroups(6, bowtie), QSet<int>{3});
    EXPECT_TRUE(InterestGraphBuilder::bridgesBetweenGroups(3, {{0, 1}, {1, 2}, {2, 0}}).isEmpty());
}

TEST(InterestGraphBuilder, PairKeyIsOrderFree) {
    EXPECT_EQ(InterestGraphBuilder::pairKey("B", "A"), QString("A") + QChar(u'\0') + "B");
    EXPECT_EQ(InterestGraphBuilder::pairKey("A", "B"), InterestGraphBuilder::pairKey("B", "A"));
}

} // namespace
} // namespace velkaris

namespace velkaris {
namespace {

TEST(InterestGraphBuilder, DeriveCommunitiesByNameAgreesWithTheBuild) {
    // The chain A-B-C-D by names, pairs in the order first met.
    const QStringList sorted{"B", "C", "A", "D"};
    const QList<InterestGraphBuilder::PairCount> pairs{{"A", "B", 2}, {"B", "C", 2}, {"C", "D", 2}};
    const QHash<QString, int> counts{{"A", 2}, {"B", 4}, {"C", 4}, {"D", 2}};
    const auto c = InterestGraphBuilder::deriveCommunities(sorted, pairs, counts, 8);
    EXPECT_EQ(c.communityByTag.value("A"), 0);
    EXPECT_EQ(c.communityByTag.value("B"), 0);
    EXPECT_EQ(c.communityByTag.value("C"), 1);
    EXPECT_EQ(c.communityByTag.value("D"), 1);
    EXPECT_EQ(c.colorByTag.value("D"), 1);
}

} // namespace
} // namespace velkaris

namespace velkaris {
namespace {

TEST(InterestGraphBuilder, ColourIndicesAloneMatchTheGraph) {
    QList<QStringList> lists{{"A", "B"}, {"A", "B"}, {"B", "C"}, {"B", "C"}, {"C", "D"}, {"C", "D"}, {"E"}};
    for (int i = 0; i < 9; ++i)
        lists << QStringList{QStringLiteral("S%1").arg(i)};
    const auto entries = interestEntries(lists);
    const InterestGraphData graph = InterestGraphBuilder::build(entries, 8);
    const QHash<QString, int> colours = InterestGraphBuilder::colorIndices(entries, 8);
    ASSERT_EQ(colours.size(), graph.nodes.size());
    for (const InterestGraphNode& n : graph.nodes)
        EXPECT_EQ(colours.value(n.tag, -1), n.colorIndex) << n.tag.toStdString();
    EXPECT_TRUE(InterestGraphBuilder::colorIndices({}, 8).isEmpty());
}

} // namespace
} // namespace velkaris

namespace velkaris {
namespace {

// The pair table's memory is kept from one build to the next; a build after
// a larger one must count only its own pairs, exactly as a first build does.
TEST(InterestGraphBuilder, ABuildAfterALargerOneCountsOnlyItsOwnPairs) {
    QList<QStringList> large;
    for (int i = 0; i < 3000; ++i)
        large << QStringList{QStringLiteral("T%1").arg(i % 97), QStringLiteral("T%1").arg(97 + (i * 7) % 89),
                             QStringLiteral("U%1").arg(i % 13)};
    const auto small = interestEntries({{"A", "B"}, {"A", "B"}, {"B", "C"}, {"D", "E"}, {"D", "E"}, {"F"}});
    const auto shape = [](const InterestGraphData& graph) {
        QStringList out = communitiesOf(graph);
        for (const InterestGraphNode& n : graph.nodes)
            for (const InterestNeighbour& m : n.neighbours)
                out << QStringLiteral("%1-%2:%3").arg(n.tag, m.tag).arg(m.shared);
        return out;
    };
    QStringList first;
    std::thread([&] { first = shape(InterestGraphBuilder::build(small, 8)); }).join();
    InterestGraphBuilder::build(interestEntries(large), 8);
    EXPECT_EQ(shape(InterestGraphBuilder::build(small, 8)), first);
}

} // namespace
} // namespace velkaris
