/*
 * Checks three static functions on QPointF lists: building a hull, testing a point against one,
 * and sampling a circle. Hulls are plain corner lists, so the containment cases write theirs by
 * hand and do not depend on the building step.
 */
#include "shared/utils/convex_hull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velkaris;

namespace {

TEST(ConvexHullTest, ComputeKeepsOnlyCornersInOrder) {
    // Lists are compared in order, so the starting corner and direction count too: the square must
    // run (0,0), (10,0), (10,10), (0,10).
    const struct {
        const char* name;
        QList<QPointF> points;
        QList<QPointF> hull;
    } cases[] = {
        {"empty", {}, {}},
        {"one point", {{3, 4}}, {{3, 4}}},
        {"same point twice", {{1, 1}, {1, 1}}, {{1, 1}}},
        {"square with centre", {{0, 0}, {10, 10}, {5, 5}, {10, 0}, {0, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"three on a line", {{2, 2}, {0, 0}, {1, 1}}, {{0, 0}, {2, 2}}},
        {"points on an edge", {{0, 0}, {5, 0}, {10, 0}, {5, 8}}, {{0, 0}, {10, 0}, {5, 8}}},
        {"duplicates of corners", {{0, 0}, {4, 0}, {0, 0}, {2, 3}, {4, 0}}, {{0, 0}, {4, 0}, {2, 3}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvexHull::compute(c.points), c.hull) << c.name;
}

TEST(ConvexHullTest, NanCoordinatesNeitherCrashNorDropFinitePoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<QPointF> hull = ConvexHull::compute({{0, 0}, {nan, 1}, {10, 0}, {5, 8}, {nan, nan}});
    // NaN compares false with everything, which upsets plain coordinate ordering. Only the finite
    // corners are required here; whether NaN points stay in the result is left open.
    for (const QPointF corner : {QPointF(0, 0), QPointF(10, 0), QPointF(5, 8)}) EXPECT_TRUE(hull.contains(corner));
}

TEST(ConvexHullTest, ContainsWithToleranceForDegenerateHulls) {
    const QList<QPointF> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const QList<QPointF> segment{{0, 0}, {100, 0}};
    // Hulls without area accept points up to 48 away, limit included: (130,30) lies about 42.4
    // from the segment end (100,0) and counts as inside. The square gets no such margin, as
    // (10.5,5) is only 0.5 outside and is refused.
    const struct {
        const char* name;
        QPointF point;
        QList<QPointF> hull;
        bool inside;
    } cases[] = {
        {"empty hull", {0, 0}, {}, false},
        {"single point at 48", {48, 0}, {{0, 0}}, true},
        {"single point at 48.01", {48.01, 0}, {{0, 0}}, false},
        {"segment beside the middle", {50, 48}, segment, true},
        {"segment beyond its end", {100 + 30, 30}, segment, true},
        {"segment too far", {50, 48.5}, segment, false},
        {"zero-length segment", {0, 47}, {{0, 0}, {0, 0.001}}, true},
        {"square inside", {5, 5}, square, true},
        {"square corner", {10, 10}, square, true},
        {"square edge", {10, 5}, square, true},
        {"square outside", {10.5, 5}, square, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvexHull::contains(c.point, c.hull), c.inside) << c.name;
}

TEST(ConvexHullTest, CircleSamplesStartAtAngleZero) {
    // Eight samples are 45 degrees apart, with y growing first: index 1 has x = 10 + 2·cos 45° =
    // 10 + √2, index 2 is (10,22) and index 4 has x = 8.
    const QList<QPointF> samples = ConvexHull::circleSamples({10, 20}, 2);
    ASSERT_EQ(samples.size(), 8);
    EXPECT_DOUBLE_EQ(samples[0].x(), 12);
    EXPECT_DOUBLE_EQ(samples[0].y(), 20);
    EXPECT_NEAR(samples[2].x(), 10, 1e-12);
    EXPECT_DOUBLE_EQ(samples[2].y(), 22);
    EXPECT_DOUBLE_EQ(samples[4].x(), 8);
    EXPECT_NEAR(samples[1].x(), 10 + std::sqrt(2.0), 1e-12);
}

} // namespace
