#pragma once

// Cutting a segment to a rectangle. The raster engine strokes the whole
// length of a line however little of it shows, so long lines are cut to
// the view before they are drawn.

#include <QLineF>
#include <QRectF>

namespace velkaris {

// The part of `line` inside `rect` (Liang-Barsky); false when none, and
// `line` is then left as it was.
bool clipLineToRect(QLineF& line, const QRectF& rect);

} // namespace velkaris
