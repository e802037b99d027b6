/*
 * Checks the layout engine that turns a tag graph into circle centres and radii, from tiny graphs
 * with known numbers up to crowded communities. Helpers build the graphs; some tests run the whole
 * path through `compute`, others enter it at one stage with centres or radii of their own. Two
 * plain reference routines recompute the force steps and the separation, and their centres are
 * compared with the engine's for exact equality, so the order and grouping of the arithmetic
 * matter on both sides. Vector width and helper threads are set through static calls on the
 * engine, and the tests that change them put them back afterwards.
 */
#include "features/interest_graph/domain/interest_graph_layout_engine.h"

#include <gtest/gtest.h>

#include <QHash>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numeric>
#include <random>
#include <thread>
#include <tuple>
#include <utility>

namespace velkaris {
namespace {

using Engine = InterestGraphLayoutEngine;

InterestGraphNode layoutNode(QString tag, int count, int community,
                             QList<InterestNeighbour> neighbours = {}) {
    InterestGraphNode n;
    n.tag = std::move(tag);
    n.count = count;
    n.community = community;
    n.neighbours = std::move(neighbours);
    return n;
}

// Free space between the two rims: centre distance less both radii, so it is negative when the
// circles overlap and 0 when they touch.
double gapBetween(const InterestGraphPlacement& a, const InterestGraphPlacement& b) {
    return std::hypot(a.center.x() - b.center.x(), a.center.y() - b.center.y()) - a.radius - b.radius;
}

// Communities of 1 to 12 tags, each a chain of neighbours.
InterestGraphData layoutSample() {
    InterestGraphData g;
    int community = 0;
    // Thirty nodes in all. Communities occupy consecutive indices, 0 to 11 for the first and 12 to
    // 18 for the second, which the centroid checks in SameGraphSameLayoutWithoutOverlaps rely on.
    for (int size : {12, 7, 5, 3, 1, 1, 1}) {
        for (int i = 0; i < size; ++i) {
            QList<InterestNeighbour> nb;
            // The two ends of a tie may give different shared counts: towards the previous tag it
            // is 2, towards the next 1 + i % 3. The reference layout takes the value from the end
            // with the lower index.
            if (i > 0)
                nb << InterestNeighbour{QStringLiteral("C%1N%2").arg(community).arg(i - 1), 2};
            if (i + 1 < size)
                nb << InterestNeighbour{QStringLiteral("C%1N%2").arg(community).arg(i + 1), 1 + i % 3};
            // Counts stay within 1 to 9. As 7 and 9 share no factor, nine consecutive tags of a
            // community get nine different counts: 1, 8, 6, 4 and so on in community 0.
            g.nodes << layoutNode(QStringLiteral("C%1N%2").arg(community).arg(i), 1 + (i * 7 + community) % 9,
                                  community, nb);
        }
        ++community;
    }
    return g;
}

TEST(InterestGraphLayout, EmptyAndSingleNode) {
    EXPECT_TRUE(Engine::compute({}).empty());
    const Engine::Shifted none = Engine::shiftToPositive({});
    EXPECT_TRUE(none.placements.empty());
    EXPECT_EQ(none.size, QSizeF(0, 0));

    InterestGraphData one;
    one.nodes << layoutNode("A", 3, 0);
    const auto placements = Engine::compute(one);
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0].center, QPointF(0, 0));
    // With a single count there is no range to scale over, and the radius is the middle of 26 and
    // 94.
    EXPECT_EQ(placements[0].radius, 60);
    const Engine::Shifted shifted = Engine::shiftToPositive(placements);
    // The circle's left and top edges land at 64, so the centre is at 64 + 60 = 124. The same
    // margin on the far side gives a size of 2 * 124 = 248.
    EXPECT_EQ(shifted.placements[0].center, QPointF(124, 124));
    EXPECT_EQ(shifted.size, QSizeF(248, 248));
}

TEST(InterestGraphLayout, RadiiFollowCounts) {
    InterestGraphData g;
    g.nodes << layoutNode("A", 5, 0) << layoutNode("B", 5, 1) << layoutNode("C", 5, 2);
    for (const auto& p : Engine::compute(g))
        EXPECT_EQ(p.radius, 60);
    InterestGraphNode n = layoutNode("X", 1, 0);
    EXPECT_EQ(n.radiusFor(1, 9), 26);
    n.count = 9;
    // Smallest and largest count map to radii 26 and 94. A count of 5 lies halfway between 1 and
    // 9, hence 26 + 68 / 2 = 60 below.
    EXPECT_EQ(n.radiusFor(1, 9), 94);
    n.count = 5;
    EXPECT_EQ(n.radiusFor(1, 9), 60);
}

TEST(InterestGraphLayout, TwoNodesOfOneCommunityEndApart) {
    InterestGraphData g;
    g.nodes << layoutNode("A", 4, 0, {{"B", 3}}) << layoutNode("B", 1, 0, {{"A", 3}});
    // Indexed by node, not by position in the subset; here the two coincide. The rest length of
    // the spring is then 94 + 26 + 12 = 132.
    const std::vector<double> radii{94, 26};
    const Engine::Centers c = Engine::forceLayoutSubset({0, 1}, g, radii);
    ASSERT_EQ(c.size(), 2u);
    const double d = std::hypot(c[0].x() - c[1].x(), c[0].y() - c[1].y());
    EXPECT_GE(d, 94 + 26 + 12 - 1e-6);
    // The spring keeps them near their rest length, not flung apart.
    EXPECT_LT(d, 94 + 26 + 12 + 20);
}

TEST(InterestGraphLayout, CoincidentCirclesSeparateAlongTheFixedDirection) {
    // The centres give no direction to push along, so dividing by their distance would yield NaN.
    // The engine has to substitute a direction built from the two indices, which also keeps the
    // result repeatable.
    Engine::Centers c{QPointF(5, 5), QPointF(5, 5)};
    Engine::separateOverlaps(c, {30, 30}, 80, 10);
    // Pushed along (1 + 0.01 * 0, 0.01 * 1): almost along x.
    EXPECT_NEAR(std::hypot(c[0].x() - c[1].x(), c[0].y() - c[1].y()), 70, 1e-6);
    EXPECT_GT(c[0].x(), c[1].x());
    EXPECT_NEAR((c[0].y() - c[1].y()) / (c[0].x() - c[1].x()), 0.01, 1e-9);
    EXPECT_FALSE(std::isnan(c[0].x()));
}

TEST(InterestGraphLayout, SingletonsPackLargestFirstAndDominantCommunityRowsAlone) {
    // Singletons only: one circle per community at its local origin, rows
    // filled by size.
    InterestGraphData g;
    g.nodes << layoutNode("A", 9, 0) << layoutNode("B", 5, 1) << layoutNode("C", 1, 2)
            << layoutNode("D", 1, 3);
    // Placements come back in node order whatever row a circle was packed into, so p[0] is A and
    // p[3] is D.
    const auto p = Engine::compute(g);
    ASSERT_EQ(p.size(), 4u);
    // Radii 94, 60, 26, 26 against a row limit of about 336: the largest
    // fills the first row, the others follow in the second by size.
    EXPECT_GT(p[1].center.y() - p[1].radius, p[0].center.y() + p[0].radius);
    EXPECT_LT(p[1].center.x(), p[2].center.x());
    EXPECT_LT(p[2].center.x(), p[3].center.x());
    EXPECT_DOUBLE_EQ(p[2].center.y(), p[3].center.y());
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = i + 1; j < p.size(); ++j)
            EXPECT_GE(gapBetween(p[i], p[j]), 10 - 1e-6);

    // A component wider than the row limit takes the first row alone.
    const std::vector<double> radii(5, 20);
    // Each entry pairs node indices with centres local to that component. The first spans 800
    // between its centres plus a radius of 20 at either end, 840 in all.
    std::vector<Engine::ComponentLayout> layouts{{{0, 1}, {QPointF(-400, 0), QPointF(400, 0)}},
                                                 {{2}, {QPointF()}},
                                                 {{3}, {QPointF()}},
                                                 {{4}, {QPointF()}}};
    // The result is indexed by node across all components, which is why the total of 5 is passed
    // along with the layouts.
    const Engine::Centers c = Engine::arrangeComponents(layouts, 5, radii);
    for (int small : {2, 3, 4})
        EXPECT_GT(c[std::size_t(small)].y(), c[0].y() + 20 + 20);
    // The small ones share the second row.
    EXPECT_DOUBLE_EQ(c[2].y(), c[3].y());
    EXPECT_DOUBLE_EQ(c[3].y(), c[4].y());
    // The whole packing is centred on the origin.
    EXPECT_NEAR(c[0].x() + c[1].x(), 0, 1e-9);
}

TEST(InterestGraphLayout, SameGraphSameLayoutWithoutOverlaps) {
    const InterestGraphData g = layoutSample();
    const auto a = Engine::compute(g);
    const auto b = Engine::compute(g);
    ASSERT_EQ(a.size(), std::size_t(g.nodes.size()));
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Exact equality on purpose: two runs over one graph must agree to the last bit, even if
        // threads share the work.
        EXPECT_EQ(a[i].center, b[i].center);
        EXPECT_EQ(a[i].node.tag, g.nodes[qsizetype(i)].tag);
    }
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = i + 1; j < a.size(); ++j)
            EXPECT_GE(gapBetween(a[i], a[j]), 10 - 1e-6) << i << " " << j;
    // Members of a community sit closer to each other than to others on
    // average.
    auto centroid = [&a](int from, int count) {
        QPointF s;
        for (int i = from; i < from + count; ++i)
            s += a[std::size_t(i)].center;
        return s / count;
    };
    const QPointF big = centroid(0, 12);
    const QPointF second = centroid(12, 7);
    for (int i = 0; i < 12; ++i) {
        const QPointF p = a[std::size_t(i)].center;
        EXPECT_LT(std::hypot(p.x() - big.x(), p.y() - big.y()),
                  std::hypot(p.x() - second.x(), p.y() - second.y()));
    }
    const Engine::Shifted s = Engine::shiftToPositive(a);
    // Starts above any coordinate expected here, so the first circle replaces it. The outermost
    // left and top rims must then sit exactly on the margin of 64.
    double minX = 1e9, minY = 1e9;
    for (const auto& p : s.placements) {
        minX = std::min(minX, p.center.x() - p.radius);
        minY = std::min(minY, p.center.y() - p.radius);
    }
    EXPECT_NEAR(minX, 64, 1e-9);
    EXPECT_NEAR(minY, 64, 1e-9);
}

// The force steps and the separation as the rules read them, every pair in
// index order: the engine finds the pairs within reach faster and must land
// on the very same centres.
// The length of a vector, as the layout measures it.
double length(double dx, double dy) {
    // Not std::hypot, which may round the last bit differently; the tests that use this compare
    // coordinates with ASSERT_EQ.
    return std::sqrt(dx * dx + dy * dy);
}

// Works on positions within `indices` and returns the centres in that order. Every step gathers
// the pushes, then the spring forces, then the pull to the origin, and moves the circles only at
// the end. That order is part of the result, because floating-point sums depend on it.
Engine::Centers referenceForceLayout(const std::vector<int>& indices, const InterestGraphData& g,
                                     const std::vector<double>& radii) {
    const int n = int(indices.size());
    std::vector<double> r(std::size_t(n), 0);
    // Maps a tag to its position in the subset. A neighbour outside the subset is not found here
    // and gets no spring.
    QHash<QString, int> local;
    for (int i = 0; i < n; ++i) {
        r[std::size_t(i)] = radii[std::size_t(indices[std::size_t(i)])];
        local.insert(g.nodes[indices[std::size_t(i)]].tag, i);
    }
    struct Spring {
        int a, b;
        double strength;
    };
    std::vector<Spring> springs;
    // A tie listed at both ends makes one spring, taken from the end with the lower position
    // together with that end's shared count. Strength grows slowly: about 0.59 for one shared
    // entry, 0.84 for three.
    for (int a = 0; a < n; ++a)
        for (const InterestNeighbour& nb : g.nodes[indices[std::size_t(a)]].neighbours)
            if (local.contains(nb.tag) && a < local.value(nb.tag))
                springs.push_back({a, local.value(nb.tag), 0.35 * (std::log(double(nb.shared) + 1) + 1)});
    double mean = 0;
    for (double v : r)
        mean += v;
    mean /= n;
    std::vector<double> x(std::size_t(n), 0), y(std::size_t(n), 0);
    // All circles start on one ring around the origin, at different angles, so the start needs no
    // random numbers. For 40 tags the ring's radius is 100 plus the mean circle radius.
    for (int i = 0; i < n; ++i) {
        x[std::size_t(i)] = std::cos(i * Engine::kGoldenAngle) * (2.5 * n + mean);
        y[std::size_t(i)] = std::sin(i * Engine::kGoldenAngle) * (2.5 * n + mean);
    }
    // The farthest a circle may move in one step. With a mean radius of 60 it begins at 150 and
    // shrinks by about 0.47 a step, never below 1.
    double t = 2.5 * mean;
    for (int step = 0; step < Engine::kIterations; ++step) {
        // Fresh for each step, and filled from positions that stay fixed until all forces are
        // summed, so no circle reacts to a move made in the same step.
        std::vector<double> dx(std::size_t(n), 0), dy(std::size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                double ddx = x[std::size_t(i)] - x[std::size_t(j)],
                       ddy = y[std::size_t(i)] - y[std::size_t(j)];
                // The grouping is deliberate: (a + 12) + b and a + b + 12 can differ in the last
                // bit, and that would carry through all later steps.
                const double need = (r[std::size_t(i)] + 12) + r[std::size_t(j)];
                // The axis tests discard far pairs cheaply before the squared distance is formed.
                // A pair exactly at its reach is not pushed.
                if (std::abs(ddx) >= need || std::abs(ddy) >= need || ddx * ddx + ddy * ddy >= need * need)
                    continue;
                double dist = std::sqrt(ddx * ddx + ddy * ddy);
                if (dist < 0.01) {
                    ddx = 1 + 0.01 * i;
                    ddy = 0.01 * j;
                    dist = length(ddx, ddy);
                    if (dist >= need)
                        continue;
                }
                // Half of the missing distance goes to each circle. With a reach of 72 and a
                // distance of 52, push is 10 / 52 and both move 10 apart along their line.
                const double push = (need - dist) * 0.5 / dist;
                dx[std::size_t(i)] += ddx * push;
                dy[std::size_t(i)] += ddy * push;
                dx[std::size_t(j)] -= ddx * push;
                dy[std::size_t(j)] -= ddy * push;
            }
        }
        for (const Spring& sp : springs) {
            const double ddx = x[std::size_t(sp.a)] - x[std::size_t(sp.b)];
            const double ddy = y[std::size_t(sp.a)] - y[std::size_t(sp.b)];
            const double dist = length(ddx, ddy);
            if (dist < 0.01)
                continue;
            // Positive when stretched, pulling the ends together; negative when compressed,
            // pushing them apart. Both ends get the full force: 20 beyond the rest length at
            // strength 0.59 draws each about 12 towards the other.
            const double f = (dist - (r[std::size_t(sp.a)] + r[std::size_t(sp.b)] + 12)) / dist * sp.strength;
            dx[std::size_t(sp.a)] -= ddx * f;
            dy[std::size_t(sp.a)] -= ddy * f;
            dx[std::size_t(sp.b)] += ddx * f;
            dy[std::size_t(sp.b)] += ddy * f;
        }
        for (int i = 0; i < n; ++i) {
            // A pull of 8 % of the distance to the origin keeps circles without springs from
            // drifting off.
            dx[std::size_t(i)] -= x[std::size_t(i)] * 0.08;
            dy[std::size_t(i)] -= y[std::size_t(i)] * 0.08;
            // The summed move keeps its direction but is cut to length t: a move of 200 under a
            // limit of 150 is scaled by 0.75. Moves below 0.01 are dropped, which also keeps the
            // division away from zero.
            const double len = length(dx[std::size_t(i)], dy[std::size_t(i)]);
            if (len < 0.01)
                continue;
            x[std::size_t(i)] += dx[std::size_t(i)] * (std::min(len, t) / len);
            y[std::size_t(i)] += dy[std::size_t(i)] * (std::min(len, t) / len);
        }
        t = std::max(t - 2.5 * mean / 321, 1.0);
    }
    Engine::Centers c;
    for (int i = 0; i < n; ++i)
        c.emplace_back(x[std::size_t(i)], y[std::size_t(i)]);
    return c;
}

// Unlike the force steps, this moves a pair at once, so later pairs in the same pass see the new
// centres and the order of the walk decides the outcome. It ends after a pass without moves or
// after `passes`, whichever comes first.
void referenceSeparate(Engine::Centers& c, const std::vector<double>& radii, int passes, double gap) {
    const int n = int(c.size());
    for (int pass = 0; pass < passes; ++pass) {
        bool moved = false;
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                double ddx = c[std::size_t(i)].x() - c[std::size_t(j)].x();
                double ddy = c[std::size_t(i)].y() - c[std::size_t(j)].y();
                const double need = (radii[std::size_t(i)] + gap) + radii[std::size_t(j)];
                if (std::abs(ddx) >= need || std::abs(ddy) >= need)
                    continue;
                double dist = length(ddx, ddy);
                if (dist < 0.001) {
                    ddx = 1 + 0.01 * i;
                    ddy = 0.01 * j;
                    dist = length(ddx, ddy);
                }
                if (dist >= need)
                    continue;
                const double shift = (need - dist) / 2 / dist;
                c[std::size_t(i)] += QPointF(ddx * shift, ddy * shift);
                c[std::size_t(j)] -= QPointF(ddx * shift, ddy * shift);
                moved = true;
            }
        }
        if (!moved)
            break;
    }
}

// One community of `n` tags with counts spread like real tags (a few large
// circles, many small ones), each tied to a handful of others, so that the
// force steps crowd them together.
InterestGraphData crowdedCommunity(int n) {
    InterestGraphData g;
    for (int i = 0; i < n; ++i) {
        // Integer division makes the counts fall off quickly, 61, 31, 21, 16 and down to 2, and
        // the pattern repeats every 37 tags.
        InterestGraphNode node = layoutNode(QStringLiteral("T%1").arg(i), 1 + 60 / (1 + i % 37), 0);
        for (int k : {1, 2, 7, 31})
            if (i + k < n)
                node.neighbours << InterestNeighbour{QStringLiteral("T%1").arg(i + k), 1 + (i * k) % 5};
        // Uses the lower index in the product, so both ends agree on the shared count: tags 2 and
        // 9 (k = 7) both get 1 + 14 % 5 = 5.
        for (int k : {1, 2, 7, 31})
            if (i - k >= 0)
                node.neighbours << InterestNeighbour{QStringLiteral("T%1").arg(i - k), 1 + ((i - k) * k) % 5};
        g.nodes << node;
    }
    return g;
}

// Each width of the vector instructions the reach tests may use, narrowest
// first; the widest the processor has last, as the layouts run.
class InterestGraphLayoutLanes : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { Engine::limitVectorLanes(GetParam()); }
    // The limit belongs to the engine, not to this fixture, and would otherwise stay in force for
    // later tests; 0 lifts it.
    void TearDown() override { Engine::limitVectorLanes(0); }
};

TEST_P(InterestGraphLayoutLanes, PushesGatheredPerCircleGiveTheSameCentresAsEveryPair) {
    for (int n : {40, 300}) {
        SCOPED_TRACE(n);
        const InterestGraphData g = crowdedCommunity(n);
        std::vector<double> radii;
        for (const InterestGraphNode& node : g.nodes)
            radii.push_back(node.radiusFor(g.minCount(), g.maxCount()));
        std::vector<int> all(static_cast<std::size_t>(n));
        // The subset is the whole graph in node order, so positions in the subset equal node
        // indices and `radii` can serve both reference routines.
        std::iota(all.begin(), all.end(), 0);
        Engine::Centers expected = referenceForceLayout(all, g, radii);
        // The engine's subset layout ends with its own separation, so the reference must run both
        // stages, with the component passes and gap, before the two can be compared.
        referenceSeparate(expected, radii, Engine::kComponentPasses, Engine::kNodeGap);
        const Engine::Centers got = Engine::forceLayoutSubset(all, g, radii);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].x(), expected[i].x()) << i;
            ASSERT_EQ(got[i].y(), expected[i].y()) << i;
        }
    }
}

TEST_P(InterestGraphLayoutLanes, SeparationLandsWhereTheWalkOverEveryPairDoes) {
    // Circles strewn over boxes from crowded to sparse, with a few on the
    // same spot and a few exactly their reach apart on one axis, in counts
    // that leave a short last block. The larger sets are separated on three
    // helping threads too, whatever the machine has, spread out and jammed
    // as a community is after its force steps.
    struct Restore {
        // Done in a destructor because a failing ASSERT_EQ returns from the test body at once, and
        // the helper setting would then leak into later tests.
        ~Restore() { Engine::useSeparationHelpers(-1); }
    } restore;
    for (const auto& [count, side, helpers] : {std::tuple{61, 300.0, 0}, {203, 900.0, 0}, {517, 6000.0, 0},
                                               {517, 6000.0, 3}, {700, 1200.0, 0}, {700, 1200.0, 3}}) {
        SCOPED_TRACE(testing::Message() << count << " circles, " << helpers << " helpers");
        Engine::useSeparationHelpers(helpers);
        // Seeded by the count alone, so runs with and without helpers start from the same circles.
        std::mt19937 rng{unsigned(count)};
        std::uniform_real_distribution<double> at(-side / 2, side / 2), radius(26, 94);
        Engine::Centers centers;
        std::vector<double> radii;
        for (int i = 0; i < count; ++i) {
            radii.push_back(radius(rng));
            centers.emplace_back(at(rng), at(rng));
        }
        centers[5] = centers[3];
        centers[9] = centers[3];
        // Right on the edge of the reach test, where a different grouping of the sum could turn a
        // skipped pair into a pushed one.
        centers[12] = centers[11] + QPointF(radii[11] + 10 + radii[12], 0);
        centers[20] = centers[14] + QPointF(0, -(radii[14] + 10 + radii[20]));
        // Copied after the special cases are placed, so both routines start from identical
        // centres.
        Engine::Centers expected = centers;
        referenceSeparate(expected, radii, Engine::kFinalPasses, Engine::kFinalGap);
        Engine::separateOverlaps(centers, radii, Engine::kFinalPasses, Engine::kFinalGap);
        for (std::size_t i = 0; i < centers.size(); ++i) {
            ASSERT_EQ(centers[i].x(), expected[i].x()) << i;
            ASSERT_EQ(centers[i].y(), expected[i].y()) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, InterestGraphLayoutLanes, ::testing::Values(2, 4, 8, 0));

TEST(InterestGraphLayout, ACancelledLayoutStopsWithNothing) {
    // One community, and several: communities cut short are not arranged.
    for (const InterestGraphData& g : {crowdedCommunity(60), layoutSample()}) {
        const std::atomic<bool> cancelled{true};
        EXPECT_TRUE(Engine::compute(g, &cancelled).empty());
        // Passing a flag that stays false must not change anything: all nodes are still placed.
        const std::atomic<bool> running{false};
        EXPECT_EQ(Engine::compute(g, &running).size(), std::size_t(g.nodes.size()));
    }

    // Cancelled while the force steps of a large community run, on several
    // threads: they stop there.
    const InterestGraphData large = crowdedCommunity(1200);
    std::atomic<bool> late{false};
    std::thread canceller([&late] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        late = true;
    });
    EXPECT_TRUE(Engine::compute(large, &late).empty());
    // A std::thread destroyed while joinable ends the program. The check above is an EXPECT, not
    // an ASSERT, so this line is reached even when it fails.
    canceller.join();
}

} // namespace
} // namespace velkaris
