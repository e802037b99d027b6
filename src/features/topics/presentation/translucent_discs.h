#pragma once

// Many overlapping semi-transparent discs of one colour, as filling them one
// after another with an antialiased QPainter gives, computed in device
// pixels in one pass. Every disc is the polygon the raster engine fills in
// its place, and its share of a pixel is the polygon's area inside the
// pixel, as the engine rounds it; what the pile lets through of the
// background is the product of what each disc lets through, so the whole
// pile becomes one layer blended once. Where all centres sit on one row line that falls on a pixel edge or
// centre, only the rows below it are worked out and the rows above are the
// same turned over.

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <vector>

class QPainter;

namespace velkaris {

struct TranslucentDisc {
    QPointF centre;
    double radius = 0;
    // The disc's share of the colour, 0 to 1 (the colour's own alpha and the
    // painter's opacity are applied on top).
    double opacity = 0;
};

// Paints `discs` in `color` inside `canvas` (the painter's coordinates).
// Returns false, painting nothing, where the painter is not a plain scale
// and move (the same on both axes) with normal blending: the caller fills
// the discs itself then.
bool paintTranslucentDiscs(QPainter& painter, const std::vector<TranslucentDisc>& discs, const QColor& color,
                           const QRectF& canvas);

} // namespace velkaris
