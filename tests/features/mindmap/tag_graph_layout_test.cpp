/*
 * Checks how tag pills are pushed apart, laid out, measured and drawn, from the push between two
 * pills up to the finished graph. Two plain rewrites, one of the separation and one of the force
 * steps, run on the same input as the real code, and the positions must be exactly equal, so even
 * a changed order of additions on one side fails. The layout engine tests then go through the
 * builder, the engine and the measurement cache together. That cache outlives a single test, so
 * the tests that ask what it holds use names of their own, such as "SEEN0" or "REPLACED0".
 */
#include "features/mindmap/data/tag_graph_layout_engine.h"
#include "features/mindmap/domain/tag_graph_builder.h"
#include "features/mindmap/domain/tag_graph_positions.h"
#include "features/mindmap/domain/tag_pill_metrics.h"
#include "mindmap_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <unordered_map>

namespace velkaris {
namespace {
using test::syncWait;

using test::taggedEntry;

// One call of the push: `dx` and `dy` are the first centre minus the second, and an empty
// `expected` means the pills are far enough apart already.
struct PushCase {
    const char* name;
    double dx, dy;
    std::optional<PillVec> expected;
};

class TagPillPush : public ::testing::TestWithParam<PushCase> {};

// Both pills have half size 50 x 20, and the expected values include a gap of 20, so they need 120
// between centres across or 60 down. At dx = -100 the lack is 120 - 100 = 20 across against 60
// down, so the push is 20 sideways and keeps the sign of dx. At dx = 60 both lacks are 60, and the
// tie goes to the vertical.
TEST_P(TagPillPush, AlongTheSmallerOverlap) {
    const PushCase& c = GetParam();
    EXPECT_EQ(tagPillOverlapPush({50, 20}, {50, 20}, c.dx, c.dy), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TagPillPush,
                         ::testing::Values(PushCase{"hundredApart", -100, 0, PillVec{-20, 0}},
                                           PushCase{"levelButClear", 120, 0, std::nullopt},
                                           PushCase{"tieGoesDown", 60, 0, PillVec{0, 60}},
                                           PushCase{"equalOverlapsVertical", 100 - 40, 20, PillVec{0, 40}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two pills on one spot give no direction to push in, so they are first laid on a spiral. The step
// is twice the mean of the larger half sides plus 20, here 2 * 30 + 20 = 80. The first pill moves
// too, by 80 along x; the second goes sqrt(2) * 80, about 113, at one golden angle.
TEST(TagPillSeparation, CoincidentPillsAreSpreadFirst) {
    std::vector<PillVec> pos{{0, 0}, {0, 0}};
    const std::vector<PillVec> half{{30, 10}, {30, 10}};
    tag_pill_separation::unstickCoincidentPills(pos, half);
    const double step = 2 * 30 + 20;
    EXPECT_DOUBLE_EQ(pos[0].x, step);
    EXPECT_DOUBLE_EQ(pos[0].y, 0);
    EXPECT_NEAR(pos[1].x, std::sqrt(2.0) * step * std::cos(tag_pill_separation::kGoldenAngle), 1e-9);
    EXPECT_NEAR(pos[1].y, std::sqrt(2.0) * step * std::sin(tag_pill_separation::kGoldenAngle), 1e-9);
}

TEST(TagPillSeparation, ClumpEndsWithoutOverlap) {
    // A fixed seed gives the same clump on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    // Scattered over a fifth of the area, with clashes, as after a force
    // layout.
    std::uniform_real_distribution<double> spot(-500, 500), size(15, 80);
    std::vector<PillVec> pos, half;
    for (int i = 0; i < 40; ++i) {
        pos.push_back({spot(rng), spot(rng)});
        half.push_back({size(rng), 14});
    }
    pos[5] = pos[6]; // two on one spot
    EXPECT_TRUE(separateTagPillOverlaps(pos, half));
    // Looks at the positions themselves, so a separation that reports success too early is still
    // caught.
    EXPECT_FALSE(tag_pill_separation::anyTagPillOverlap(pos, half));
    // A single pill has no partner to overlap, so the run reports success.
    std::vector<PillVec> one{{0, 0}};
    EXPECT_TRUE(tag_pill_separation::runTagPillSeparation(one, {{10, 10}}));
}

// The separation as the rules read it: a hash of the occupied cells rebuilt
// every pass, every pair for the last check, every pair to find coincident
// pills. The separation must land on the very same positions.
bool referenceRunSeparation(std::vector<PillVec>& pos, const std::vector<PillVec>& half) {
    const std::size_t n = pos.size();
    if (n < 2)
        return true;
    // Only the nine cells around a pill are searched below, so the cell must be large enough that
    // two pills needing a push are never more than one cell apart.
    const double cell = tag_pill_separation::overlapGridCellSize(half);
    // Rounds down rather than towards zero: with a cell of 100, -1 falls in cell -1 and 1 in cell
    // 0. Truncating would put both in cell 0 and make that cell twice as wide.
    auto cellOf = [cell](double v) { return std::int64_t(std::floor(v / cell)); };
    // The column goes in the upper 32 bits and the row in the lower 32. The mask matters for
    // negative rows: without it the sign bits of row -1 would flip every bit of the column.
    auto key = [](std::int64_t cx, std::int64_t cy) { return (cx << 32) ^ (cy & 0xffffffffLL); };
    for (int pass = 0; pass < tag_pill_separation::kMaxPasses; ++pass) {
        std::unordered_map<std::int64_t, std::vector<std::size_t>> grid;
        // Indices are added in rising order, so each cell lists its pills that way. The order
        // decides which pair moves first and so where the pills end up.
        for (std::size_t i = 0; i < n; ++i)
            grid[key(cellOf(pos[i].x), cellOf(pos[i].y))].push_back(i);
        bool moved = false;
        for (std::size_t j = 0; j < n; ++j) {
            // The cell is taken from where the pill is now, perhaps already pushed in this pass,
            // and then stays fixed for all nine cells. The grid still holds the places from the
            // start of the pass. The positions depend on both.
            const std::int64_t cx = cellOf(pos[j].x), cy = cellOf(pos[j].y);
            for (int a = -1; a <= 1; ++a)
                for (int b = -1; b <= 1; ++b) {
                    auto it = grid.find(key(cx + a, cy + b));
                    if (it == grid.end())
                        continue;
                    for (std::size_t c : it->second) {
                        // Handles a pair only from its lower index, which also keeps a pill from
                        // meeting itself.
                        if (c <= j)
                            continue;
                        double dx = pos[j].x - pos[c].x, dy = pos[j].y - pos[c].y;
                        // Centres this close give no usable direction, so one is made from the
                        // indices: pills 2 and 5 get dx = 1.02 and dy = 0.05. It is the same on
                        // every run, and pairs in a heap leave in slightly different directions.
                        if (std::abs(dx) < 0.001 && std::abs(dy) < 0.001) {
                            dx = 1 + 0.01 * double(j);
                            dy = 0.01 * double(c);
                        }
                        // The push is shared equally: for {0, 60} the first pill goes down 30 and
                        // the second up 30. The positions change at once, so later pairs in the
                        // same pass see the moved pills.
                        if (const auto p = tagPillOverlapPush(half[j], half[c], dx, dy)) {
                            pos[j].x += p->x / 2;
                            pos[j].y += p->y / 2;
                            pos[c].x -= p->x / 2;
                            pos[c].y -= p->y / 2;
                            moved = true;
                        }
                    }
                }
        }
        // If nothing moved, the grid was up to date for the whole pass, so no neighbouring pair
        // overlaps and the work is done.
        if (!moved)
            return true;
    }
    // Reached when even the last permitted pass moved something. Those final pushes may have
    // cleared the last overlap, so every pair is looked at once more before giving up.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (tagPillOverlapPush(half[i], half[j], pos[i].x - pos[j].x, pos[i].y - pos[j].y))
                return false;
    return true;
}

// Spreads coincident pills, runs the passes, and if they do not settle moves every pill away from
// the centroid and runs them a second time. The result of that second run is final.
bool referenceSeparation(std::vector<PillVec>& pos, const std::vector<PillVec>& half) {
    const std::size_t n = pos.size();
    std::vector<bool> marked(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (marked[i])
            continue;
        std::vector<std::size_t> group{i};
        // Distance is measured from pill i alone and not from member to member: pills at x = 0,
        // 0.8 and 1.6 give a group of the first two, and the third stays out. Groups found earlier
        // have already been spread, so their new places count here.
        for (std::size_t j = i + 1; j < n; ++j)
            if (!marked[j] && std::hypot(pos[j].x - pos[i].x, pos[j].y - pos[i].y) < 1.0) {
                marked[j] = true;
                group.push_back(j);
            }
        if (group.size() == 1)
            continue;
        double mean = 0;
        for (std::size_t member : group)
            mean += std::max(half[member].x, half[member].y);
        mean /= double(group.size());
        for (std::size_t k = 0; k < group.size(); ++k) {
            // The radius grows with the square root of the place in the group, which keeps the
            // spiral evenly filled. With a mean of 30 the radii are 80, 113 and 139.
            const double r = std::sqrt(double(k + 1)) * (2 * mean + 20);
            pos[group[k]].x += r * std::cos(double(k) * tag_pill_separation::kGoldenAngle);
            pos[group[k]].y += r * std::sin(double(k) * tag_pill_separation::kGoldenAngle);
        }
    }
    if (referenceRunSeparation(pos, half) || n == 0)
        return true;
    double mx = 0, my = 0;
    for (const PillVec& p : pos) {
        mx += p.x;
        my += p.y;
    }
    mx /= double(n);
    my /= double(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Every pill moves 28 outwards, whatever its distance from the centroid. One closer than 1
        // has no clear direction and gets (1, i + 1): pill 2 goes along (1, 3), which is about 8.9
        // right and 26.6 down.
        double vx = pos[i].x - mx, vy = pos[i].y - my, len = std::hypot(vx, vy);
        if (len < 1) {
            vx = 1;
            vy = double(i + 1);
            len = std::hypot(vx, vy);
        }
        pos[i].x += 28 * vx / len;
        pos[i].y += 28 * vy / len;
    }
    return referenceRunSeparation(pos, half);
}

TEST(TagPillSeparation, LandsWhereTheRulesPutThePills) {
    struct Case {
        const char* name;
        int pills;
        double spread;
    };
    // A crowd that does not settle within the passes (so the spread from
    // the centroid and the last check run too), a layout as loose as a
    // force layout leaves it, and pills so far apart that their cells are
    // not kept in a table; each with a cell's pills looked at four at a time
    // where the processor can, and one by one.
    for (const bool wide : {true, false})
        for (const Case& c : {Case{"crowd", 900, 1500}, Case{"loose", 2000, 30000}, Case{"far", 60, 4e6}}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(wide ? "wide" : "one by one");
            tag_pill_separation::useWideRuns(wide);
            // Seeded anew for each case, so the wide and the one by one runs start from identical
            // pills.
            std::mt19937 rng(11);
            std::uniform_real_distribution<double> spot(-c.spread / 2, c.spread / 2), width(20, 89),
                height(14, 24);
            std::vector<PillVec> pos, half;
            for (int i = 0; i < c.pills; ++i) {
                pos.push_back({spot(rng), spot(rng)});
                half.push_back({width(rng), height(rng)});
            }
            // Pills on one spot, and within a pixel of one.
            for (int i = 1; i < 12; ++i)
                pos[std::size_t(i * 5)] = {pos[0].x + (i % 3) * 0.3, pos[0].y - (i % 2) * 0.4};
            // Pills 5, 10 and so on up to 55 now lie at most hypot(0.6, 0.4) = 0.72 from pill 0,
            // within the limit of 1, so these twelve form one coincident group. Index 55 is also
            // why no case may have fewer than 56 pills.
            std::vector<PillVec> expected = pos;
            const bool expectedResult = referenceSeparation(expected, half);
            const bool result = separateTagPillOverlaps(pos, half);
            // Switched back before the checks, because a failing ASSERT leaves the test at once
            // and later tests would run with the setting of this one.
            tag_pill_separation::useWideRuns(true);
            EXPECT_EQ(result, expectedResult);
            for (std::size_t i = 0; i < pos.size(); ++i) {
                // Plain equality on purpose: EXPECT_DOUBLE_EQ would let the last few bits differ
                // and hide a changed order of arithmetic.
                ASSERT_EQ(pos[i].x, expected[i].x) << i;
                ASSERT_EQ(pos[i].y, expected[i].y) << i;
            }
        }
}

// Tests the edges of the size bands: 24 pills still get the most steps and 25 do not, and 120 is
// the last size before the drop to 48.
TEST(TagGraphPositions, IterationsFallWithComponentSize) {
    EXPECT_EQ(tag_graph_positions::forceIterations(24), 180);
    EXPECT_EQ(tag_graph_positions::forceIterations(25), 110);
    EXPECT_EQ(tag_graph_positions::forceIterations(60), 110);
    EXPECT_EQ(tag_graph_positions::forceIterations(120), 70);
    EXPECT_EQ(tag_graph_positions::forceIterations(121), 48);
}

TEST(TagGraphPositions, ComponentsOrderedByLowestIndexAndPackedInShelves) {
    // Both edges name their higher end first, yet members come out in rising order. Tag 0 has no
    // edge and forms a component by itself.
    const auto groups = tag_graph_positions::connectedComponents(5, {{3, 1, 1}, {4, 2, 1}});
    EXPECT_EQ(groups, (std::vector<std::vector<int>>{{0}, {1, 3}, {2, 4}}));

    // Two 100 x 40 components: 140 + 140 exceeds 1.15 * sqrt(2 * 140 * 80).
    const std::vector<PillVec> half{{50, 20}, {50, 20}};
    const std::vector<tag_graph_positions::ComponentLayout> layouts{{{0}, {{0, 0}}}, {{1}, {{0, 0}}}};
    const auto placed = tag_graph_positions::arrangeComponents(layouts, 2, half);
    // The row limit is about 172 and two components side by side need 280, so the second starts a
    // new shelf: same x, and lower by its height of 40 plus a gap of 40.
    EXPECT_DOUBLE_EQ(placed[0].x, placed[1].x);
    EXPECT_DOUBLE_EQ(placed[1].y - placed[0].y, 80);
}

// The force steps as the rules read them, every pair in index order; the
// layout finds the pairs within reach in a grid and must land on the very
// same positions.
std::vector<PillVec> referenceTagForceLayout(const std::vector<TagEdge>& edges,
                                             const std::vector<PillVec>& h) {
    // The means below divide by the number of pills, so there must be at least one.
    const int m = int(h.size());
    double meanW = 0, meanH = 0;
    for (const PillVec& half : h) {
        meanW += half.x;
        meanH += half.y;
    }
    meanW /= m;
    meanH /= m;
    const double radius = 2 * meanW + meanH + 10.0 * m;
    std::vector<PillVec> pos(static_cast<std::size_t>(m));
    // All pills start on one circle, a golden angle apart, so no two share a spot and the start
    // does not depend on chance.
    for (int k = 0; k < m; ++k)
        pos[std::size_t(k)] = {radius * std::cos(k * tag_pill_separation::kGoldenAngle),
                               radius * std::sin(k * tag_pill_separation::kGoldenAngle)};
    const int iterations = tag_graph_positions::forceIterations(m);
    const double t0 = 2.5 * (meanW + meanH);
    double temperature = t0;
    for (int it = 0; it < iterations; ++it) {
        // Moves are collected here and applied after all forces are summed, so every force in a
        // step sees the same positions. Unlike in the separation, each pill of a pair gets the
        // full push: a lack of 20 asks both to move 20.
        std::vector<PillVec> d(static_cast<std::size_t>(m));
        for (int k = 0; k < m; ++k)
            for (int l = k + 1; l < m; ++l)
                if (const auto p = tagPillOverlapPush(h[std::size_t(k)], h[std::size_t(l)],
                                                      pos[std::size_t(k)].x - pos[std::size_t(l)].x,
                                                      pos[std::size_t(k)].y - pos[std::size_t(l)].y)) {
                    d[std::size_t(k)].x += p->x;
                    d[std::size_t(k)].y += p->y;
                    d[std::size_t(l)].x -= p->x;
                    d[std::size_t(l)].y -= p->y;
                }
        for (const TagEdge& e : edges) {
            const PillVec &pa = pos[std::size_t(e.from)], &pb = pos[std::size_t(e.to)];
            const double vx = pa.x - pb.x, vy = pa.y - pb.y, dist = std::hypot(vx, vy);
            // Guards the division by the distance. It also drops an edge from a tag to itself,
            // which the ring of 20 contains: the chord from 3 leads to (3 * 7 + 2) % 20 = 3.
            if (dist < 0.01)
                continue;
            const PillVec &ha = h[std::size_t(e.from)], &hb = h[std::size_t(e.to)];
            // The length at which an edge is at rest: for two pills of half size 50 x 20 it is
            // max(120, 60) + 32 = 152. At distance 252 and weight 1, each end is drawn in by 100 *
            // 0.18 * (ln 2 + 1), about 30.5. Below 152 the sign turns and the edge pushes.
            const double ideal = std::max(ha.x + hb.x + 20, ha.y + hb.y + 20) + 32;
            const double f = (dist - ideal) / dist * 0.18 * (std::log(e.weight + 1.0) + 1);
            d[std::size_t(e.from)].x -= f * vx;
            d[std::size_t(e.from)].y -= f * vy;
            d[std::size_t(e.to)].x += f * vx;
            d[std::size_t(e.to)].y += f * vy;
        }
        // A weak pull towards the origin keeps the pills from drifting off. The temperature then
        // caps the length of the move but not its direction: a sum of 300 at temperature 150 moves
        // the pill 150.
        for (int k = 0; k < m; ++k) {
            PillVec& dk = d[std::size_t(k)];
            dk.x -= 0.02 * pos[std::size_t(k)].x;
            dk.y -= 0.02 * pos[std::size_t(k)].y;
            const double len = std::hypot(dk.x, dk.y);
            if (len < 0.01)
                continue;
            pos[std::size_t(k)].x += dk.x / len * std::min(len, temperature);
            pos[std::size_t(k)].y += dk.y / len * std::min(len, temperature);
        }
        // Cools in equal steps but never below 1, so late iterations can still make small
        // corrections.
        temperature = std::max(temperature - t0 / (iterations + 1), 1.0);
    }
    // Uses the real separation, so a difference found by the test below comes from the force
    // steps. The separation has its own comparison above.
    separateTagPillOverlaps(pos, h);
    return pos;
}

TEST(TagGraphPositions, PairsFoundByCellsGiveTheSamePositionsAsEveryPair) {
    // Pills of mixed sizes joined in a ring with chords, small enough for
    // the most iterations, large enough for many cells, and large enough
    // for the steps to be shared out between threads.
    for (int m : {20, 150, 600}) {
        SCOPED_TRACE(m);
        std::vector<PillVec> half;
        std::vector<TagEdge> edges;
        for (int i = 0; i < m; ++i) {
            half.push_back({30.0 + (i * 17) % 55, 12.0 + (i * 5) % 7});
            edges.push_back({i, (i + 1) % m, 1 + i % 4});
            if (i % 3 == 0)
                edges.push_back({i, (i * 7 + 2) % m, 2});
        }
        // The subset is every pill in order, so places in the subset equal the indices in the
        // edges, as the reference assumes.
        std::vector<int> all(static_cast<std::size_t>(m));
        for (int i = 0; i < m; ++i)
            all[std::size_t(i)] = i;
        const std::vector<PillVec> expected = referenceTagForceLayout(edges, half);
        const std::vector<PillVec> got = tag_graph_positions::forceLayoutSubset(all, edges, half);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].x, expected[i].x) << i;
            ASSERT_EQ(got[i].y, expected[i].y) << i;
        }
    }
}

TEST(TagGraphLayoutEngine, SingleTagNeedsNoWorker) {
    const TagGraphData g = TagGraphBuilder::build({taggedEntry(1, {QStringLiteral("WORK")})}, 8);
    const TagGraphLaidOut out = syncWait(TagGraphLayoutEngine::layout(g));
    ASSERT_EQ(out.nodes.size(), 1);
    // Expected places are built from the measured size, so the test does not depend on the fonts
    // of the machine. The margin is 48 on each side, hence 96 in the total width.
    const QSizeF h = out.nodes[0].halfSize;
    EXPECT_DOUBLE_EQ(out.nodes[0].fontSize, 14);
    EXPECT_DOUBLE_EQ(out.nodes[0].center.x(), 48 + h.width());
    EXPECT_DOUBLE_EQ(out.nodes[0].center.y(), 48 + h.height());
    EXPECT_DOUBLE_EQ(out.size.width(), 2 * h.width() + 96);
    EXPECT_EQ(out.nodes[0].color.rgba(), graphPalette[0]);
    EXPECT_TRUE(syncWait(TagGraphLayoutEngine::layout({})).size.isNull());
}

// BIG is on ten entries, MID on nine and RARE on one, so the edges weigh 9 and 1. They take the
// two ends of the style range: the heavy one 4.5 wide at 0.75 opacity, the light one 1.3 at 0.3.
TEST(TagGraphLayoutEngine, FontSizesAndEdgeStylesFollowCountsAndWeights) {
    std::vector<EntryWithTags> entries;
    int id = 0;
    for (int i = 0; i < 9; ++i)
        entries.push_back(taggedEntry(++id, {QStringLiteral("BIG"), QStringLiteral("MID")}));
    entries.push_back(taggedEntry(++id, {QStringLiteral("BIG"), QStringLiteral("RARE")}));
    const TagGraphData g = TagGraphBuilder::build(entries, 8);
    const TagGraphLaidOut out = syncWait(TagGraphLayoutEngine::layout(g));
    EXPECT_DOUBLE_EQ(out.nodes.first().fontSize, 25);
    EXPECT_DOUBLE_EQ(out.nodes.last().fontSize, 13);
    ASSERT_EQ(out.edges.size(), 2);
    EXPECT_NEAR(out.edges[0].color.alphaF(), 0.75, 0.01);
    EXPECT_DOUBLE_EQ(out.edges[0].width, 4.5);
    EXPECT_NEAR(out.edges[1].color.alphaF(), 0.3, 0.01);
    EXPECT_DOUBLE_EQ(out.edges[1].width, 1.3);
    // Each edge knows its ends' places among the nodes.
    for (const TagGraphEdgeLine& edge : out.edges) {
        // Must stop the test on failure, since the indices are used right after.
        ASSERT_TRUE(edge.fromIndex >= 0 && edge.fromIndex < out.nodes.size());
        ASSERT_TRUE(edge.toIndex >= 0 && edge.toIndex < out.nodes.size());
        EXPECT_EQ(out.nodes[edge.fromIndex].node.name, edge.fromName);
        EXPECT_EQ(out.nodes[edge.toIndex].node.name, edge.toName);
    }
    // The drawing starts 48 px from the top left and no pills overlap.
    double minX = 1e9, minY = 1e9;
    for (const auto& p : out.nodes) {
        minX = std::min(minX, p.rect().left());
        minY = std::min(minY, p.rect().top());
    }
    EXPECT_NEAR(minX, 48, 1e-6);
    EXPECT_NEAR(minY, 48, 1e-6);
    for (int i = 0; i < out.nodes.size(); ++i)
        for (int j = i + 1; j < out.nodes.size(); ++j)
            EXPECT_FALSE(out.nodes[i].rect().intersects(out.nodes[j].rect()));
}

TEST(TagGraphLayoutEngine, ALayoutAgainMeasuresOnlyThePillsTheLastOneDidNotHave) {
    // More pills than the measurement cache holds: the first ones measured
    // are pushed out of it by the later ones.
    std::vector<EntryWithTags> entries;
    for (int i = 0; i < tag_pill_metrics::kCacheLimit + 100; ++i)
        entries.push_back(taggedEntry(i + 1, {QStringLiteral("SEEN%1").arg(i)}));
    const TagGraphLaidOut first = syncWait(TagGraphLayoutEngine::layout(TagGraphBuilder::build(entries, 8)));
    const QString firstMeasured = first.nodes.first().node.name;
    // The test rests on this: were the first name still cached, finding it there later would not
    // show that it was measured again.
    ASSERT_FALSE(tag_pill_metrics::isCached(1, firstMeasured, 14));

    entries.push_back(taggedEntry(9999, {QStringLiteral("UNSEEN")}));
    const TagGraphLaidOut again = syncWait(TagGraphLayoutEngine::layout(TagGraphBuilder::build(entries, 8)));
    EXPECT_TRUE(tag_pill_metrics::isCached(1, QStringLiteral("UNSEEN"), 14));
    // A new measurement would have put the name back in the cache, so its absence shows that the
    // second layout took the size from the first.
    EXPECT_FALSE(tag_pill_metrics::isCached(1, firstMeasured, 14)) << "measured again";
    ASSERT_EQ(again.nodes.size(), first.nodes.size() + 1);
    for (const TagGraphNodePlacement& p : again.nodes)
        EXPECT_EQ(p.halfSize, TagPillMetrics::of(p.node.count(), p.node.name, p.fontSize).halfSize())
            << p.node.name.toStdString();
}

TEST(TagGraphLayoutEngine, ARunNoLongerWantedStopsAtItsNextYield) {
    std::vector<EntryWithTags> entries;
    for (int i = 0; i < 3 * TagGraphLayoutEngine::kMeasureSlice; ++i)
        entries.push_back(taggedEntry(i + 1, {QStringLiteral("REPLACED%1").arg(i)}));
    const TagGraphData g = TagGraphBuilder::build(entries, 8);
    // The caller and the run share this flag. A QCoro task starts at once and returns at its first
    // suspension, so clearing the flag afterwards reaches a run that is already under way.
    auto wanted = std::make_shared<bool>(true);
    // The first slice is measured before the run yields.
    QCoro::Task<TagGraphLaidOut> run = TagGraphLayoutEngine::layout(g, wanted);
    *wanted = false;
    EXPECT_TRUE(syncWait(std::move(run)).nodes.isEmpty());
    // The last name lies beyond the first slice, so it must not have been measured.
    EXPECT_FALSE(tag_pill_metrics::isCached(1, g.nodes.last().name, 14));
}

TEST(TagPillMetrics, LongNamesAreCutAndMeasuresCached) {
    const QString longName(200, QChar(u'W'));
    const QSizeF half = measureTagPillHalfSize(3, longName, 25);
    EXPECT_LE(half.width(), 89.0 + 1e-9);
    EXPECT_TRUE(TagPillMetrics::of(3, longName, 25).label.linesCut());
    // Font sizes a thousandth apart share a cache entry, while a hundredth apart they do not.
    EXPECT_TRUE(tag_pill_metrics::isCached(3, longName, 25.001));
    EXPECT_FALSE(tag_pill_metrics::isCached(3, longName, 25.01));
    // Fill past the limit: the oldest key goes first.
    measureTagPillHalfSize(1, QStringLiteral("FIRST"), 14);
    // As many new keys as the cache holds, so everything measured before them has to go. The K511
    // check below needs a limit of at least 512, or that name is never measured.
    for (int i = 0; i < tag_pill_metrics::kCacheLimit; ++i)
        measureTagPillHalfSize(1, QStringLiteral("K%1").arg(i), 14);
    EXPECT_EQ(tag_pill_metrics::cachedCount(), tag_pill_metrics::kCacheLimit);
    EXPECT_FALSE(tag_pill_metrics::isCached(1, QStringLiteral("FIRST"), 14));
    EXPECT_TRUE(tag_pill_metrics::isCached(1, QStringLiteral("K511"), 14));
}

// A name that a smaller letter size fits into the widest pill is set
// smaller, not cut: only names too long even then end in "…".
TEST(TagPillMetrics, NamesThatFitSmallerAreShrunkNotCut) {
    for (const char* tag : {"STORAGE", "FILESYSTEM"}) {
        const QString name = QString::fromLatin1(tag);
        const TagPillMetrics m = TagPillMetrics::of(3, name, 20);
        EXPECT_FALSE(m.label.linesCut()) << name.toStdString();
        // Also rules out a wrapped name, as the lines of the shown text are joined with a line
        // feed.
        EXPECT_EQ(m.label.shownText(), name);
        EXPECT_LE(m.box.width(), TagPillMetrics::kMaxWidth + 1e-9);
    }
}

// Words are never split across lines: "FILESYSTEM" is not "FILESYSTE" over "M".
TEST(CanvasText, LinesBreakBetweenWordsOnly) {
    CanvasTextStyle style;
    style.pixelSize = 14;
    style.maxLines = 3;
    // Measured in the same style before the limit is set, so the line is one letter too narrow for
    // the first word in whatever font is used.
    style.maxWidth = CanvasText(QStringLiteral("FILESYSTE"), style).width();
    const CanvasText label(QStringLiteral("FILESYSTEM TOOLS"), style);
    const QStringList lines = label.shownText().split(QChar(u'\n'));
    ASSERT_FALSE(lines.isEmpty());
    // The long word is cut within its own line although two more lines are free, and the next word
    // still gets a line to itself.
    EXPECT_TRUE(lines.first().endsWith(QChar(0x2026))) << lines.first().toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith(QStringLiteral("TEM"))) << line.toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("TOOLS"));
}

TEST(CanvasText, FractionalSizesKeepTheirWidth) {
    CanvasTextStyle a;
    a.pixelSize = 13.6;
    CanvasTextStyle b = a;
    b.pixelSize = 14.4;
    const QString text = QStringLiteral("MEASURED TEXT");
    // Both would be drawn at 14 px by a plain font; here they differ.
    EXPECT_LT(CanvasText(text, a).width(), CanvasText(text, b).width() - 0.5);
    CanvasTextStyle wrap;
    wrap.pixelSize = 14;
    wrap.maxWidth = 60;
    wrap.maxLines = 2;
    const CanvasText cut(QStringLiteral("one two three four five six seven"), wrap);
    EXPECT_EQ(cut.lineCount(), 2);
    EXPECT_TRUE(cut.linesCut());
    EXPECT_TRUE(cut.shownText().endsWith(QChar(0x2026)));
    // The ellipsis counts towards the width, so the cut text must stay within the limit with it.
    EXPECT_LE(cut.width(), 60.0 + 1e-6);
}

} // namespace
} // namespace velkaris
