/*
 * Checks how topics and entries are joined by tags into a graph, and how that graph is then laid
 * out in the plane. Small inputs built by the helpers go through the builder, and the resulting
 * graph feeds the layout engine's stages: placing topics, placing entries around them, separating
 * overlaps and shifting to positive coordinates. Small cases compare with hand-worked numbers,
 * while the large ones run the engine's faster walks against plain all-pairs walks and demand
 * equal bits. The switches for wide steps and shared threads belong to the engine rather than to
 * one test, so tests that change them turn them back on at the end.
 */
#include "features/topic_graph/domain/topic_graph_builder.h"
#include "features/topic_graph/domain/topic_graph_layout_engine.h"

#include <gtest/gtest.h>

#include <QHash>

#include <cmath>
#include <cstring>

namespace velkaris {
namespace {

TopicGraphTopicInput tgTopic(QString uid, QString name, QSet<QString> tags, std::int64_t opens = 0) {
    return {std::move(uid), std::move(name), std::move(tags), opens};
}

// Builds an entry whose label follows from its id. Leaving out the last argument means the entry
// has no view time at all, which the ranking treats differently from an old one.
TopicGraphEntryInput tgEntry(std::int64_t id, QSet<QString> tags, std::int64_t views = 0,
                             std::optional<qint64> viewedAtSeconds = {}) {
    TopicGraphEntryInput e;
    e.id = id;
    e.label = QStringLiteral("entry %1").arg(id);
    e.tags = std::move(tags);
    e.viewCount = views;
    // Tests whether a time was given, not its value, so second 0 still counts as a view time.
    if (viewedAtSeconds)
        e.lastViewedAt = Instant::fromSeconds(*viewedAtSeconds);
    return e;
}

std::vector<std::int64_t> tgIds(const TopicGraphTopicNode& t) {
    return t.entryIds;
}

TEST(TopicGraphBuilder, EmptyInputsAndUnmatchedTopicsGiveNoNodes) {
    EXPECT_TRUE(TopicGraphBuilder::build({}, {tgTopic("a", "A", {"X"})}).isEmpty());
    EXPECT_TRUE(TopicGraphBuilder::build({tgEntry(1, {"X"})}, {}).isEmpty());
    // Both ways of matching nothing: a topic whose tags no entry carries, and a topic with no
    // tags. The entry is dropped too, since entries without a topic in the graph get no node.
    const TopicGraphData none =
        TopicGraphBuilder::build({tgEntry(1, {"X"})}, {tgTopic("a", "A", {"Y"}), tgTopic("b", "B", {})});
    EXPECT_TRUE(none.topics.empty());
    EXPECT_TRUE(none.entries.empty());
    EXPECT_TRUE(none.edges.empty());
}

TEST(TopicGraphBuilder, TopicsByNameIgnoringCaseTakeConsecutiveColours) {
    // "zeta" matches nothing, so it takes no colour; tag case does not matter.
    const TopicGraphData g =
        TopicGraphBuilder::build({tgEntry(1, {"Travel"}), tgEntry(2, {"food"}), tgEntry(3, {"FRUIT"})},
                                 {tgTopic("c", "cherry", {"FRUIT"}), tgTopic("z", "zeta", {"NONE"}),
                                  tgTopic("b", "Banana", {"food"}), tgTopic("a", "apple", {"TRAVEL"})});
    ASSERT_EQ(g.topics.size(), 3u);
    // A case-sensitive sort would put "Banana" before "apple", so this order proves that case is
    // ignored.
    EXPECT_EQ(g.topics[0].name, "apple");
    EXPECT_EQ(g.topics[1].name, "Banana");
    EXPECT_EQ(g.topics[2].name, "cherry");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g.topics[std::size_t(i)].colorIndex, i);
}

TEST(TopicGraphBuilder, EightBestOfTwentyWithTheRankingAndItsTies) {
    // Ids start at 1 and indexes at 0, so entries[4] below is id 5.
    std::vector<TopicGraphEntryInput> entries;
    for (int id = 1; id <= 20; ++id)
        entries.push_back(tgEntry(id, {"T"}));
    // Ranking: views desc; then newer view first, a view before none; then id.
    entries[4].viewCount = 3; // id 5
    entries[9].viewCount = 2; // id 10
    entries[9].lastViewedAt = Instant::fromSeconds(100);
    entries[11].viewCount = 2; // id 12, newer than id 10
    entries[11].lastViewedAt = Instant::fromSeconds(200);
    entries[13].viewCount = 2; // id 14, no time
    entries[15].viewCount = 2; // id 16, no time: after 14 by id
    const TopicGraphData g = TopicGraphBuilder::build(entries, {tgTopic("t", "T", {"T"})});
    ASSERT_EQ(g.topics.size(), 1u);
    // The count covers every matching entry, while the id list holds just the chosen ones.
    EXPECT_EQ(g.topics[0].entryCount, 20);
    // Id 5 leads with 3 views. The four entries with 2 views follow: 12 (time 200), 10 (time 100),
    // then 14 and 16 without a time. The last three places go to entries with 0 views, which tie
    // on everything but id, so 1, 2 and 3 win.
    EXPECT_EQ(tgIds(g.topics[0]), (std::vector<std::int64_t>{5, 12, 10, 14, 16, 1, 2, 3}));
    ASSERT_EQ(g.entries.size(), 8u);
    EXPECT_EQ(g.entries.front().id, 1); // entry nodes ascend by id
    EXPECT_EQ(g.entries.back().id, 16);
}

TEST(TopicGraphBuilder, SharedEntryIsLinkedToEveryTopicItMatches) {
    // Entry 100 is in Alpha's best eight but outside Beta's (Beta has eight
    // more-viewed entries), and still links to Beta, which then has nine.
    std::vector<TopicGraphEntryInput> entries{tgEntry(100, {"A", "B"})};
    for (int id = 1; id <= 8; ++id)
        entries.push_back(tgEntry(id, {"B"}, 5));
    const TopicGraphData g =
        TopicGraphBuilder::build(entries, {tgTopic("b", "Beta", {"B"}), tgTopic("a", "Alpha", {"A"})});
    ASSERT_EQ(g.topics.size(), 2u);
    EXPECT_EQ(tgIds(g.topics[0]), (std::vector<std::int64_t>{100}));
    EXPECT_EQ(g.topics[1].entryIds.size(), 9u);
    // Entry nodes ascend by id, so the last one is entry 100.
    const TopicGraphEntryNode& shared = g.entries.back();
    EXPECT_EQ(shared.id, 100);
    EXPECT_EQ(shared.topicUids, (QStringList{"a", "b"}));
    // An entry with several topics takes the colour of the first in topic order, here Alpha with
    // index 0.
    EXPECT_EQ(shared.colorIndex, 0);
    // One edge for Alpha plus nine for Beta; the shared entry contributes an edge to each.
    EXPECT_EQ(g.edges.size(), 10u);
    EXPECT_EQ(g.edges[0], (TopicGraphEdge{"a", 100}));
    EXPECT_EQ(g.edges[1], (TopicGraphEdge{"b", 100}));

    // Node keys carry a prefix, "t:" before a topic's uid and "e:" before an entry's id, so the
    // two kinds cannot collide.
    EXPECT_EQ(g.neighbors("e:100"), (QStringList{"t:a", "t:b"}));
    EXPECT_EQ(g.neighbors("t:a"), (QStringList{"e:100"}));
    // The cluster reaches two steps: the node itself, its neighbours, then their neighbours. From
    // Alpha that is entry 100 and, through it, Beta, but not Beta's other entries, which lie three
    // steps away.
    const QStringList cluster = g.highlightCluster("t:a");
    EXPECT_EQ(cluster.mid(0, 3), (QStringList{"t:a", "e:100", "t:b"}));
    EXPECT_EQ(cluster.size(), 3);
    // e:1, its topic Beta and Beta's other eight entries.
    EXPECT_EQ(g.highlightCluster("e:1").size(), 1 + 1 + 8);
    EXPECT_TRUE(g.neighbors("t:missing").isEmpty());
    // An unknown key has no neighbours, yet its cluster still holds the key itself.
    EXPECT_EQ(g.highlightCluster("e:999"), (QStringList{"e:999"}));
}

// Builds a repeatable graph in which topic i owns the tag "Ti". With sharedEvery above 0, every
// entry whose j is a multiple of it also carries the next topic's tag, wrapping from the last
// topic to the first. For example, tgGraph(30, 6, 3) shares entries 0 and 3 of each topic, so each
// topic matches 6 + 2 = 8 entries. With sharedEvery 0 no two topics are linked.
TopicGraphData tgGraph(int topics, int entriesPerTopic, int sharedEvery) {
    std::vector<TopicGraphTopicInput> t;
    std::vector<TopicGraphEntryInput> e;
    std::int64_t id = 1;
    for (int i = 0; i < topics; ++i) {
        const QString tag = QStringLiteral("T%1").arg(i);
        t.push_back(tgTopic(QStringLiteral("u%1").arg(i), tag, {tag}, i % 5));
        for (int j = 0; j < entriesPerTopic; ++j) {
            QSet<QString> tags{tag};
            if (sharedEvery > 0 && j % sharedEvery == 0)
                tags.insert(QStringLiteral("T%1").arg((i + 1) % topics));
            // Ids run on across topics so they stay unique, and the views cycle through 0 to 3 to
            // give the ranking both differences and ties.
            e.push_back(tgEntry(id++, tags, j % 4));
        }
    }
    return TopicGraphBuilder::build(e, t);
}

TEST(TopicGraphLayout, OneTopicWithOneEntryMiddleSizesAndFinalSeparation) {
    const TopicGraphData g = TopicGraphBuilder::build({tgEntry(1, {"X"})}, {tgTopic("a", "A", {"X"})});
    const auto p = TopicGraphLayoutEngine::compute(g);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].key, "t:a");
    EXPECT_EQ(p[1].key, "e:1");
    // With a single score there is no spread to map, so each node gets the middle of its range:
    // (78 + 40) / 2 = 59 and (38 + 16) / 2 = 27.
    EXPECT_DOUBLE_EQ(p[0].size, 59);
    EXPECT_DOUBLE_EQ(p[1].size, 27);
    // Started at (0, 0) and (120.98, 0), then pushed apart to radii + 14.
    EXPECT_NEAR(p[0].center.x(), -2.73, 0.01);
    EXPECT_NEAR(p[1].center.x(), 123.71, 0.01);
    EXPECT_DOUBLE_EQ(p[0].center.y(), 0);
    EXPECT_DOUBLE_EQ(p[1].center.y(), 0);
    EXPECT_TRUE(TopicGraphLayoutEngine::compute(TopicGraphData{}).empty());
    const auto none = TopicGraphLayoutEngine::shiftToPositive({});
    EXPECT_TRUE(none.placements.empty());
    // An empty layout gets no margin, so its size is zero rather than twice the margin.
    EXPECT_EQ(none.size, QSizeF(0, 0));
}

TEST(TopicGraphLayout, ScoresSeparationAndCoincidentNodes) {
    EXPECT_EQ(TopicGraphLayoutEngine::mapScores({2, 2, 2}, 78, 40), (std::vector<double>{59, 59, 59}));
    // Scores map linearly from the smallest to the largest: 0 gives 16, 1 gives 16 + 22 / 2 = 27
    // and 2 gives 38.
    EXPECT_EQ(TopicGraphLayoutEngine::mapScores({0, 1, 2}, 38, 16), (std::vector<double>{16, 27, 38}));
    EXPECT_TRUE(TopicGraphLayoutEngine::mapScores({}, 38, 16).empty());

    // Same point: pushed apart along (1, 0) for the pair (0, 1).
    std::vector<QPointF> pos{{5, 5}, {5, 5}};
    TopicGraphLayoutEngine::separateOverlaps(pos, {10, 10}, 1, 0);
    EXPECT_GT(pos[0].x(), 5);
    EXPECT_LT(pos[1].x(), 5);
    EXPECT_NEAR(pos[0].y(), 5 + (pos[0].x() - 5) * 0.01, 1e-9);
    // Together they move 20 - |(1, 0.01)| along (1, 0.01).
    const double h = std::hypot(1.0, 0.01);
    EXPECT_NEAR(pos[0].x() - pos[1].x(), (20 - h) / h, 1e-9);
}

// Positions compared to the last bit (QPointF's == allows for rounding).
bool tgSameBits(const std::vector<QPointF>& a, const std::vector<QPointF>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(QPointF)) != 0)
            return false;
    return true;
}

TEST(TopicGraphLayout, NeighbourWalkLandsWhereTheAllPairsWalkDoes) {
    // The real start of a 2,250-node graph, and crowds that push nodes far
    // in one pass (anchored again many times, some in the middle of a
    // node's own list), with coincident nodes among them.
    const TopicGraphData g = tgGraph(250, 8, 3);
    // Radii and positions are matched by index, so both lists must hold the topics first and then
    // the entries.
    std::vector<double> topicRadii, radii;
    for (const TopicGraphTopicNode& t : g.topics)
        topicRadii.push_back(std::hypot(1.22 * (59 + t.openCount), 0.78 * (59 + t.openCount)));
    std::vector<double> entrySizes;
    for (std::size_t j = 0; j < g.entries.size(); ++j)
        entrySizes.push_back(16 + double(j % 23));
    // Takes the engine's own topic and entry placement as the start, so this case has the density
    // and overlaps that the final separation meets in use.
    const std::vector<QPointF> topicPos = TopicGraphLayoutEngine::placeTopics(g, topicRadii);
    std::vector<QPointF> real = topicPos;
    const auto entryPos = TopicGraphLayoutEngine::placeEntries(g, topicPos, topicRadii, entrySizes);
    real.insert(real.end(), entryPos.begin(), entryPos.end());
    radii = topicRadii;
    radii.insert(radii.end(), entrySizes.begin(), entrySizes.end());

    // The crowd packs 600 nodes into a 90 by 70 area. The stacked set puts every third node on the
    // origin and the rest on a grid 9 apart, 40 to a row, which is closer than their radii allow.
    // Every tenth radius is 100 and the others run from 12 to 18, so the reach differs greatly
    // between pairs.
    std::vector<QPointF> crowd, stacked;
    std::vector<double> crowdRadii;
    for (int i = 0; i < 600; ++i) {
        crowd.push_back(QPointF(std::fmod(i * 7.31, 90.0), std::fmod(i * 3.17, 70.0)));
        stacked.push_back(i % 3 == 0 ? QPointF(0, 0) : QPointF(i % 40 * 9.0, i / 40 * 9.0));
        crowdRadii.push_back(i % 10 == 0 ? 100 : 12 + i % 7);
    }
    struct Case {
        const char* name;
        std::vector<QPointF> start;
        std::vector<double> radii;
        int passes;
        double gap;
    };
    const Case cases[] = {
        {"graph", real, radii, TopicGraphLayoutEngine::kFinalPasses, TopicGraphLayoutEngine::kFinalGap},
        {"crowd", crowd, crowdRadii, 120, 14},
        {"stacked", stacked, crowdRadii, 40, 42}};
    // The listed pairs looked at four at a time where the processor can,
    // and one by one.
    for (const bool wide : {true, false}) {
        TopicGraphLayoutEngine::useWideSteps(wide);
        for (const Case& c : cases) {
            // Holds each case at or above the engine's minimum for neighbour lists, so the
            // comparison keeps exercising them if that constant is raised.
            ASSERT_GE(int(c.start.size()), TopicGraphLayoutEngine::kNeighbourListMinNodes) << c.name;
            std::vector<QPointF> fast = c.start, reference = c.start;
            TopicGraphLayoutEngine::separateOverlaps(fast, c.radii, c.passes, c.gap);
            TopicGraphLayoutEngine::separateOverlapsAllPairs(reference, c.radii, c.passes, c.gap);
            // Guards against an empty success: if no node moved, the two walks would agree without
            // having done anything.
            EXPECT_FALSE(tgSameBits(reference, c.start)) << c.name;
            EXPECT_TRUE(tgSameBits(fast, reference)) << c.name << ", wide " << wide;
        }
    }
    TopicGraphLayoutEngine::useWideSteps(true);
}

// The topics' force steps as a plain walk over every pair i < j, adding
// each push and pull where it arises.
std::vector<QPointF> tgPlaceTopicsPairWalk(const TopicGraphData& g, const std::vector<double>& r) {
    const int n = int(g.topics.size());
    QHash<QString, int> index;
    for (int i = 0; i < n; ++i)
        index.insert(g.topics[std::size_t(i)].uid, i);
    // An n by n table of how many entries two topics share, filled on both sides of the diagonal
    // so it reads the same from either topic.
    std::vector<double> w(std::size_t(n) * std::size_t(n), 0.0);
    for (const TopicGraphEntryNode& e : g.entries)
        for (qsizetype a = 0; a < e.topicUids.size(); ++a)
            for (qsizetype b = a + 1; b < e.topicUids.size(); ++b) {
                // A uid that is not among the topics yields -1, and the pair is then skipped
                // instead of indexing outside the table.
                const int p = index.value(e.topicUids[a], -1), q = index.value(e.topicUids[b], -1);
                if (p >= 0 && q >= 0) {
                    w[std::size_t(p * n + q)] += 1;
                    w[std::size_t(q * n + p)] += 1;
                }
            }
    double m = 0;
    for (double v : r)
        m += v;
    m /= n;
    // The topics start on one circle of radius 18 * n + m, each turned by the golden angle from
    // the one before, so none start on the same spot.
    std::vector<QPointF> p;
    for (int i = 0; i < n; ++i)
        p.push_back(QPointF((18.0 * n + m) * std::cos(i * TopicGraphLayoutEngine::kGoldenAngle),
                            (18.0 * n + m) * std::sin(i * TopicGraphLayoutEngine::kGoldenAngle)));
    // The longest step a topic may take in one iteration. It begins at three mean radii and
    // shrinks evenly, so early iterations rearrange and later ones settle.
    double t = 3 * m;
    for (int iter = 0; iter < TopicGraphLayoutEngine::kTopicIterations; ++iter) {
        // Moves are collected first and applied after the pair loop, so every pair in an iteration
        // sees the same positions.
        std::vector<QPointF> disp(std::size_t(n), QPointF(0, 0));
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                QPointF d = p[std::size_t(i)] - p[std::size_t(j)];
                double dist = std::sqrt(d.x() * d.x() + d.y() * d.y());
                if (dist < 0.01) {
                    // The same index-based direction as in the overlap separation. Its x part is
                    // at least 1, so the divisions by dist below stay defined.
                    d = QPointF(i * 0.01 + 1, j * 0.01);
                    dist = std::sqrt(d.x() * d.x() + d.y() * d.y());
                }
                // Two topics with radii 50 and 50 need 150 between them. At a distance of 120 each
                // is pushed 15 away from the other.
                const double min = r[std::size_t(i)] + r[std::size_t(j)] + 14 + 36;
                if (dist < min) {
                    const QPointF push = d / dist * ((min - dist) * 0.5);
                    disp[std::size_t(i)] += push;
                    disp[std::size_t(j)] -= push;
                }
                const double shared = w[std::size_t(i * n + j)];
                if (shared > 0) {
                    // A spring between topics that share entries, at rest when the distance is
                    // both radii plus 110. A positive k pulls the pair together and a negative one
                    // pushes it apart. With radii 50 and 50, distance 120 and one shared entry, k
                    // is (120 - 210) / 120 * 0.42, about -0.32, so each moves about 38 further
                    // out. The logarithm lets more shared entries stiffen the spring ever more
                    // slowly.
                    const double k = (dist - (r[std::size_t(i)] + r[std::size_t(j)] + 110)) / dist *
                                     (0.25 * (std::log(shared + 1) + 1));
                    disp[std::size_t(i)] -= d * k;
                    disp[std::size_t(j)] += d * k;
                }
            }
        for (int i = 0; i < n; ++i) {
            // A pull of 4 percent of the position towards the origin keeps unlinked topics from
            // drifting away.
            QPointF di = disp[std::size_t(i)] - p[std::size_t(i)] * 0.04;
            const double len = std::sqrt(di.x() * di.x() + di.y() * di.y());
            // Skipping tiny moves also avoids dividing by a zero length.
            if (len >= 0.01)
                p[std::size_t(i)] += di / len * std::min(len, t);
        }
        // The limit never falls below 1, so topics can still adjust in the last iterations.
        t = std::max(t - 3 * m / (TopicGraphLayoutEngine::kTopicIterations + 1), 1.0);
    }
    // Uses the all-pairs separation so that the reference does not depend on the neighbour walk.
    TopicGraphLayoutEngine::separateOverlapsAllPairs(p, r, TopicGraphLayoutEngine::kTopicPasses,
                                                     TopicGraphLayoutEngine::kTopicGap);
    return p;
}

TEST(TopicGraphLayout, TopicForcesLandWhereThePairWalkDoes) {
    // Topics linked through shared entries and topics alone, a row length
    // that leaves a tail after the four-pair steps; the steps shared out
    // between threads (where this machine has processors to spare) and on
    // one thread, each with the wide and the one-pair code.
    for (const auto& [shared, wide] :
         {std::pair{true, true}, std::pair{true, false}, std::pair{false, true}, std::pair{false, false}}) {
        TopicGraphLayoutEngine::shareForceSteps(shared);
        TopicGraphLayoutEngine::useWideSteps(wide);
        // The last pair shares nothing, which leaves the springs out and tests the push and the
        // pull to the origin alone.
        for (const auto& [topics, sharedEvery] : {std::pair{13, 2}, std::pair{130, 3}, std::pair{130, 0}}) {
            const TopicGraphData g = tgGraph(topics, 6, sharedEvery);
            std::vector<double> radii;
            for (std::size_t i = 0; i < g.topics.size(); ++i) {
                // Sizes run from 40.37 to 78.37 and jump about between neighbouring indexes, so
                // the needed distance varies from pair to pair.
                const double size = 40 + double(i * 7 % 39) + 0.37;
                radii.push_back(std::hypot(1.22 * size, 0.78 * size));
            }
            const std::vector<QPointF> fast = TopicGraphLayoutEngine::placeTopics(g, radii);
            const std::vector<QPointF> reference = tgPlaceTopicsPairWalk(g, radii);
            EXPECT_TRUE(tgSameBits(fast, reference)) << topics << " topics sharing every " << sharedEvery
                                                     << ", threads " << shared << ", wide " << wide;
        }
    }
    TopicGraphLayoutEngine::shareForceSteps(true);
    TopicGraphLayoutEngine::useWideSteps(true);
}

TEST(TopicGraphLayout, FansRingsAndTheShiftedMargin) {
    // Eight entries of the largest size (38) around one topic: an arc of
    // 162 degrees facing away from the middle of the topics.
    std::vector<TopicGraphEntryInput> eight;
    for (int id = 1; id <= 8; ++id)
        eight.push_back(tgEntry(id, {"X"}));
    // Topic B needs an entry of its own, since a topic that matches nothing gets no node and there
    // would be no second topic to face away from.
    eight.push_back(tgEntry(9, {"Y"}));
    const TopicGraphData fanGraph =
        TopicGraphBuilder::build(eight, {tgTopic("a", "A", {"X"}), tgTopic("b", "B", {"Y"})});
    // The middle of the topics is (-250, 0), so outward from A at the origin is along positive x,
    // and the fan is centred on angle 0.
    const std::vector<QPointF> twoTopics{{0, 0}, {-500, 0}};
    const auto fan =
        TopicGraphLayoutEngine::placeEntries(fanGraph, twoTopics, {59, 59}, std::vector<double>(9, 38.0));
    // Eight entries, each needing its diameter of 76 plus a gap of 14, take up 720 along the arc;
    // dividing by the arc's angle gives the radius.
    const double radius = 8 * (2 * 38 + 14) / TopicGraphLayoutEngine::kFanArc;
    EXPECT_NEAR(radius, 254.6, 0.05);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(std::hypot(fan[i].x(), fan[i].y()), radius, 1e-9) << i;
        // The entries spread from -81 to 81 degrees with seven equal steps between the eight of
        // them, about 23.1 degrees each, in id order.
        const double a = -0.9 * M_PI / 2 + double(i) * 0.9 * M_PI / 7;
        EXPECT_NEAR(std::atan2(fan[i].y(), fan[i].x()), a, 1e-9) << i;
    }

    // Three entries carrying the same two topics ring their topics' midpoint.
    const TopicGraphData ringGraph =
        TopicGraphBuilder::build({tgEntry(1, {"X", "Y"}), tgEntry(2, {"X", "Y"}), tgEntry(3, {"X", "Y"})},
                                 {tgTopic("a", "A", {"X"}), tgTopic("b", "B", {"Y"})});
    const std::vector<QPointF> topics{{0, 0}, {400, 100}};
    const auto start = TopicGraphLayoutEngine::placeEntries(ringGraph, topics, {59, 59}, {27, 27, 27});
    ASSERT_EQ(start.size(), 3u);
    const QPointF mid(200, 50);
    for (int i = 0; i < 3; ++i) {
        // A third of a turn between entries, with the first straight along positive x from the
        // midpoint.
        const double a = i * 2 * M_PI / 3;
        EXPECT_NEAR(start[std::size_t(i)].x(), mid.x() + 36 * std::cos(a), 1e-9) << i;
        EXPECT_NEAR(start[std::size_t(i)].y(), mid.y() + 36 * std::sin(a), 1e-9) << i;
    }
    // A lone entry sits straight outward from its topic, away from the middle.
    const TopicGraphData lone = TopicGraphBuilder::build(
        {tgEntry(1, {"X"}), tgEntry(2, {"Y"})}, {tgTopic("a", "A", {"X"}), tgTopic("b", "B", {"Y"})});
    const auto out = TopicGraphLayoutEngine::placeEntries(lone, topics, {59, 59}, {27, 27});
    // The topic's half width 71.98 plus the entry's 27 plus 22 of spacing gives 120.98, the same
    // starting distance as in the single-topic test.
    const double e = 1.22 * 59 + 27 + 14 + 8;
    // The middle of the topics is (200, 50), so outward from the topic at the origin points the
    // opposite way, and the entry lands near (-117.4, -29.3).
    const QPointF dir = QPointF(-200, -50) / std::hypot(200.0, 50.0);
    EXPECT_NEAR(out[0].x(), dir.x() * e, 1e-9);
    EXPECT_NEAR(out[0].y(), dir.y() * e, 1e-9);

    const TopicGraphData big = tgGraph(30, 6, 3);
    EXPECT_EQ(TopicGraphLayoutEngine::compute(big), TopicGraphLayoutEngine::compute(big)); // deterministic
    // A graph the 80 passes can settle.
    const auto placed = TopicGraphLayoutEngine::compute(tgGraph(6, 3, 0));
    // Nodes stay apart by their collision radii plus 14.
    int overlaps = 0;
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            // Checks every pair once; the small tolerance lets through pairs that touch the limit
            // but for rounding.
            const QPointF d = placed[i].center - placed[j].center;
            if (std::hypot(d.x(), d.y()) < TopicGraphLayoutEngine::collisionRadius(placed[i]) +
                                               TopicGraphLayoutEngine::collisionRadius(placed[j]) + 14 - 1e-6)
                ++overlaps;
        }
    EXPECT_EQ(overlaps, 0);
    const auto shifted = TopicGraphLayoutEngine::shiftToPositive(placed);
    // Starts above any coordinate the layout can reach, so the first placement replaces both
    // values.
    double left = 1e18, top = 1e18;
    for (const TopicGraphPlacement& p : shifted.placements) {
        left = std::min(left, p.bounds().left());
        top = std::min(top, p.bounds().top());
    }
    EXPECT_DOUBLE_EQ(left, 64);
    EXPECT_DOUBLE_EQ(top, 64);
    // The margin of 64 on both sides already takes 128, so a graph with nodes in it must be wider.
    EXPECT_GT(shifted.size.width(), 128);
}

} // namespace
} // namespace velkaris
