/*
 * Computes convex hulls and tests points against them. The containment test relies on the corner
 * order that compute produces, counter-clockwise with y up, so a hull listed the other way round
 * would reject its own inside.
 */
#include "shared/utils/convex_hull.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velkaris {

namespace {

// Ascending with NaN after every number, so the order stays strict and weak
// even for broken coordinates.
bool lessWithNanLast(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

bool pointLess(const QPointF& a, const QPointF& b) {
    if (lessWithNanLast(a.x(), b.x())) return true;
    if (lessWithNanLast(b.x(), a.x())) return false;
    return lessWithNanLast(a.y(), b.y());
}

double distance(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Adds `p` to a chain, first removing corners that would not turn left. A
// cross product that is not a number keeps the corner.
void pushHullPoint(QList<QPointF>& chain, const QPointF& p) {
    while (chain.size() >= 2 && ConvexHull::cross(chain[chain.size() - 2], chain.back(), p) <= 0) chain.removeLast();
    chain.append(p);
}

} // namespace

double ConvexHull::cross(const QPointF& a, const QPointF& b, const QPointF& p) {
    return (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
}

// Projects p onto the line and clamps to the ends: for a (0,0), b (10,0) and p (13,4), t is 1.3,
// cut to 1, and the distance is 5. Segments shorter than 0.01 count as the point a, which also
// avoids dividing by zero.
double ConvexHull::distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared < 0.0001) return distance(p, a);
    const double t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / lengthSquared, 0.0, 1.0);
    return distance(p, QPointF(a.x() + t * dx, a.y() + t * dy));
}

QList<QPointF> ConvexHull::compute(const QList<QPointF>& points) {
    if (points.size() < 2) return points;
    QList<QPointF> sorted = points;
    std::sort(sorted.begin(), sorted.end(), pointLess);
    QList<QPointF> unique;
    for (const QPointF& p : sorted) {
        // Sorting put equal points side by side, so comparing with the last one kept is enough.
        if (unique.isEmpty() || !(unique.back().x() == p.x() && unique.back().y() == p.y())) unique.append(p);
    }
    if (unique.size() < 3) return unique;

    QList<QPointF> lower;
    for (const QPointF& p : unique) pushHullPoint(lower, p);
    QList<QPointF> upper;
    for (auto it = unique.crbegin(); it != unique.crend(); ++it) pushHullPoint(upper, *it);
    // Each chain ends where the other begins.
    lower.removeLast();
    // Without this the two end points would appear twice. For the unit square the chains (0,0)
    // (1,0) (1,1) and (1,1) (0,1) (0,0) join into four corners; points on one straight line leave
    // just their two ends.
    upper.removeLast();
    return lower + upper;
}

bool ConvexHull::contains(const QPointF& point, const QList<QPointF>& hull) {
    switch (hull.size()) {
    case 0:
        return false;
    case 1:
        return distance(point, hull[0]) <= degenerateTolerance;
    case 2:
        return distanceToSegment(point, hull[0], hull[1]) <= degenerateTolerance;
    default:
        for (qsizetype i = 0; i < hull.size(); ++i) {
            // A negative cross product means the point is to the right of an edge, hence outside;
            // zero is on the edge's line and passes.
            if (cross(hull[i], hull[(i + 1) % hull.size()], point) < 0) return false;
        }
        return true;
    }
}

// The samples lie on the circle, so their hull is an octagon inside it whose edges come in to
// about 0.92 of the radius.
QList<QPointF> ConvexHull::circleSamples(const QPointF& centre, double radius) {
    QList<QPointF> out;
    out.reserve(8);
    for (int k = 0; k < 8; ++k) {
        const double theta = 2 * std::numbers::pi * k / 8;
        out.append(QPointF(centre.x() + radius * std::cos(theta), centre.y() + radius * std::sin(theta)));
    }
    return out;
}

} // namespace velkaris
