#pragma once

// Painting in horizontal bands so that no single fill is shared out.
//
// Qt's raster engine hands every fill of more than about 95 spans to the
// global thread pool in parts and waits for all of them. A span is a run of
// one line: a plain rectangle or picture gives one per line, an outline two,
// a shape with smoothed edges three or more. Such a hand-over wakes threads
// and waits for them; on a busy machine that wait can make a frame late. A
// fill drawn under a clip only counts the spans the clip leaves, so painting
// a tall shape band by band keeps most fills on the painting thread; a
// picture's own edges cut short the rest (outlines under a scaled painter
// are counted before the clip). Bands meet on whole device pixels.

#include <QImage>
#include <QRect>

#include <functional>

class QPainter;

namespace velkaris {

// The most spans the engine fills on the calling thread.
constexpr int kUnsharedFillSpans = 95;

// The device lines of a band in which what is drawn gives up to
// `spansPerLine` spans a line. At least one.
int bandDeviceLines(int spansPerLine);

// How many device lines one of the painter's own units covers downwards
// (the screen's or picture's pixel ratio, times any scaling).
double deviceLinesPerUnit(const QPainter& painter);

// Calls `paint(band)` once for every band of `area` (top to bottom, each of
// `bandDeviceLines(spansPerLine)` device lines, the last one shorter) that
// meets what the painter may still draw on, with the painter clipped to that
// band. Bands start and end on whole device lines; under a rotation or
// shear `paint` is called once, unclipped.
void paintInBands(QPainter& painter, const QRect& area, int spansPerLine,
                  const std::function<void(const QRectF& band)>& paint);

// A new picture of `size` units at `ratio` device pixels per unit, made by
// `paint` band by band: each band is drawn into a picture of its own and
// copied in. `paint` draws the whole picture each time. Straight edges come
// out the same as drawn at once; where a curve crosses from one band into
// the next, a pixel may differ by a level of rounding.
QImage paintImageInBands(const QSize& size, double ratio, int spansPerLine,
                         const std::function<void(QPainter& painter)>& paint);

} // namespace velkaris
