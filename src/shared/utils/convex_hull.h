#pragma once

// Convex hull of points and a containment test with a tolerance, so that a
// pointer over a drawn graph (even one of one or two nodes) can be told from
// one over empty space.

#include <QList>
#include <QPointF>

namespace velkaris {

class ConvexHull {
public:
    // How close to a hull of one or two points still counts as on it.
    static constexpr double degenerateTolerance = 48.0;

    // The corners (monotone chain): from the leftmost point along smaller y to
    // the rightmost and back; points on straight edges are dropped.
    static QList<QPointF> compute(const QList<QPointF>& points);
    // Whether `point` lies in `hull` (boundary included); a hull of one or two
    // points takes everything within `degenerateTolerance` of it.
    static bool contains(const QPointF& point, const QList<QPointF>& hull);
    // Eight points on the circle, starting at angle 0 and going by 45 degrees.
    static QList<QPointF> circleSamples(const QPointF& centre, double radius);

    // (b - a) x (p - a); positive when p lies to the left of a->b with y up.
    static double cross(const QPointF& a, const QPointF& b, const QPointF& p);
    static double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b);
};

} // namespace velkaris
