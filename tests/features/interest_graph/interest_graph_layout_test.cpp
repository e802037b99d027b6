#include "features/interest_graph/domain/interest_graph_layout_engine.h"

#include <gtest/gtest.h>

#include <cmath>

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

double gapBetween(const InterestGraphPlacement& a, const InterestGraphPlacement& b) {
    return std::hypot(a.center.x() - b.center.x(), a.center.y() - b.center.y()) - a.radius - b.radius;
}

// Communities of 1 to 12 tags, each a chain of neighbours.
InterestGraphData layoutSample() {
    InterestGraphData g;
    int community = 0;
    for (int size : {12, 7, 5, 3, 1, 1, 1}) {
        for (int i = 0; i < size; ++i) {
            QList<InterestNeighbour> nb;
            if (i > 0)
                nb << InterestNeighbour{QStringLiteral("C%1N%2").arg(community).arg(i - 1), 2};
            if (i + 1 < size)
                nb << InterestNeighbour{QStringLiteral("C%1N%2").arg(community).arg(i + 1), 1 + i % 3};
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
    EXPECT_EQ(placements[0].radius, 60);
    const Engine::Shifted shifted = Engine::shiftToPositive(placements);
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
    EXPECT_EQ(n.radiusFor(1, 9), 94);
    n.count = 5;
    EXPECT_EQ(n.radiusFor(1, 9), 60);
}

TEST(InterestGraphLayout, TwoNodesOfOneCommunityEndApart) {
    InterestGraphData g;
    g.nodes << layoutNode("A", 4, 0, {{"B", 3}}) << layoutNode("B", 1, 0, {{"A", 3}});
    const std::vector<double> radii{94, 26};
    const Engine::Centers c = Engine::forceLayoutSubset({0, 1}, g, radii);
    ASSERT_EQ(c.size(), 2u);
    const double d = std::hypot(c[0].x() - c[1].x(), c[0].y() - c[1].y());
    EXPECT_GE(d, 94 + 26 + 12 - 1e-6);
    // The spring keeps them near their rest length, not flung apart.
    EXPECT_LT(d, 94 + 26 + 12 + 20);
}

TEST(InterestGraphLayout, CoincidentCirclesSeparateAlongTheFixedDirection) {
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
    std::vector<Engine::ComponentLayout> layouts{{{0, 1}, {QPointF(-400, 0), QPointF(400, 0)}},
                                                 {{2}, {QPointF()}},
                                                 {{3}, {QPointF()}},
                                                 {{4}, {QPointF()}}};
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
    double minX = 1e9, minY = 1e9;
    for (const auto& p : s.placements) {
        minX = std::min(minX, p.center.x() - p.radius);
        minY = std::min(minY, p.center.y() - p.radius);
    }
    EXPECT_NEAR(minX, 64, 1e-9);
    EXPECT_NEAR(minY, 64, 1e-9);
}

} // namespace
} // namespace velkaris
