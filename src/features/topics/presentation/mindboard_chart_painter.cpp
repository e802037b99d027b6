#include "features/topics/presentation/mindboard_chart_painter.h"

#include "features/topics/domain/chart_time_axis_ticks.h"
#include "features/topics/presentation/translucent_discs.h"
#include "shared/widgets/kit_theme.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>

namespace velkaris {

namespace mindboard_chart_detail {

QColor chartAlpha(const QColor& color, double opacity) {
    return withOpacity(color, std::clamp(opacity, 0.0, 1.0));
}

// A painter that only scales and moves (and blends normally) lets a shape
// be computed in device pixels and drawn back 1:1 from a small image: the
// rasteriser hands the fills of mid-sized shapes to its worker threads and
// waits for them, which costs more than filling them.
std::optional<QTransform> deviceGrid(const QPainter& painter) {
    const QTransform toDevice = painter.deviceTransform();
    if (!painter.device() || toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 ||
        toDevice.m22() <= 0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    return toDevice;
}

void drawOneToOne(QPainter& painter, const QTransform& toDevice, const QImage& image, QPoint at) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(toDevice.inverted().mapRect(QRectF(at, QSizeF(image.size()))), image);
    painter.restore();
}

// The share of [from, from + 1) inside [a, b].
double overlapOfPixel(int from, double a, double b) {
    return std::max(0.0, std::min<double>(from + 1, b) - std::max<double>(from, a));
}

// The share of a row [r, r + 1) that lies below a height y, integrated over
// y: G(b) - G(a) is that share summed along a straight piece from height a
// to height b, per unit of height.
double belowPrimitive(double y, double r) {
    if (y <= r)
        return y;
    if (y >= r + 1)
        return r + 0.5;
    const double d = y - r;
    return y - d * d / 2;
}

// A premultiplied pixel times `alpha` out of 255, rounded.
quint32 scaledPixel(quint32 pixel, quint32 alpha) {
    quint32 rb = (pixel & 0x00ff00ff) * alpha + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00ff00ff)) >> 8) & 0x00ff00ff;
    quint32 ag = ((pixel >> 8) & 0x00ff00ff) * alpha + 0x00800080;
    ag = (ag + ((ag >> 8) & 0x00ff00ff)) & 0xff00ff00;
    return rb | ag;
}

// The glow under the line is a blurred stroke. A real Gaussian blur per
// frame costs more than the chart budget, so the glow is stroked into an
// image at a quarter of the size and drawn back scaled up with smooth
// filtering, which spreads every stroke by about four pixels, the blur's
// sigma.
constexpr int kGlowScale = 4;

QColor opaque(QColor color) {
    color.setAlpha(255);
    return color;
}

// A transparent layer as large as the canvas, at its pixel ratio.
QImage layerFor(QPainter& painter, double w, double h) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage layer(QSize(int(std::ceil(w * dpr)), int(std::ceil(h * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    return layer;
}

// The glow's strokes, a quarter of the canvas's size.
QImage glowStrokes(const std::vector<QPointF>& points, const QColor& color, double w, double h) {
    const int gw = std::max(1, int(std::ceil(w / kGlowScale)) + 2);
    const int gh = std::max(1, int(std::ceil(h / kGlowScale)) + 2);
    QImage glow(gw, gh, QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    QPainter g(&glow);
    g.setRenderHint(QPainter::Antialiasing);
    g.scale(1.0 / kGlowScale, 1.0 / kGlowScale);
    const double n = double(points.size() - 1);
    for (size_t j = 1; j < points.size(); ++j) {
        const double t = double(j) / n;
        QPen pen(chartAlpha(color, 0.10 + 0.16 * t), 5 + 3 * t);
        pen.setCapStyle(Qt::RoundCap);
        g.setPen(pen);
        g.drawLine(points[j - 1], points[j]);
    }
    return glow;
}

// The line grows wider and stronger toward today. Semi-transparent
// anti-aliased strokes are many times slower than opaque ones, so the
// segments are stroked opaque into a layer whose strength then runs from
// 0.5 on the first day to 0.95 today, along x as t does.
QImage lineStrokes(QPainter& painter, const std::vector<QPointF>& points, const QColor& color, double w,
                   double h) {
    QImage line = layerFor(painter, w, h);
    QPainter l(&line);
    l.setRenderHint(QPainter::Antialiasing);
    // Opaque strokes: Source mode draws them the same, without the
    // threaded hand-off.
    l.setCompositionMode(QPainter::CompositionMode_Source);
    const double n = double(points.size() - 1);
    for (size_t j = 1; j < points.size(); ++j) {
        const double t = double(j) / n;
        QPen pen(opaque(color), 0.8 + 1.8 * t);
        pen.setCapStyle(Qt::RoundCap);
        l.setPen(pen);
        l.drawLine(points[j - 1], points[j]);
    }
    return line;
}

constexpr int kLineStrengthFirst = 128; // 0.5
constexpr int kLineStrengthLast = 242;  // 0.95

// The glow (blurred by drawing it small and scaling it up smoothly) and the
// line over it.
void paintGlowAndLine(QPainter& painter, const std::vector<QPointF>& points, const QColor& color, double w,
                      double h) {
    const QImage glow = glowStrokes(points, color, w, h);
    QImage line = lineStrokes(painter, points, color, w, h);
    const int gw = glow.width(), gh = glow.height();
    const double x0 = points.front().x(), x1 = points.back().x();
    // Both are composed here, in the canvas's device pixels, and drawn once.
    // The engine would hand every row of a smoothly scaled image and of a
    // gradient fill to its worker threads.
    const std::optional<QTransform> grid = deviceGrid(painter);
    const qreal dpr = line.devicePixelRatio();
    if (!grid || grid->m11() != dpr || grid->m22() != dpr || grid->dx() != std::round(grid->dx()) ||
        grid->dy() != std::round(grid->dy())) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, gw * kGlowScale, gh * kGlowScale), glow);
        painter.restore();
        {
            QPainter l(&line);
            QLinearGradient strength(x0, 0, x1, 0);
            strength.setColorAt(0, QColor(0, 0, 0, kLineStrengthFirst));
            strength.setColorAt(1, QColor(0, 0, 0, kLineStrengthLast));
            l.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            l.fillRect(QRectF(0, 0, w, h), strength);
        }
        painter.drawImage(QPointF(0, 0), line);
        return;
    }
    const QTransform& toDevice = *grid;
    const int columns = line.width(), rows = line.height();
    const QPoint origin(int(toDevice.dx()), int(toDevice.dy()));
    // Smooth scaling samples at pixel centres, the edge pixels repeated.
    const double factor = dpr * kGlowScale;
    struct Tap {
        int from, to;
        quint32 weight; // of `to`, out of 256
    };
    const auto taps = [factor](int count, int size) {
        std::vector<Tap> result(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const double u = (i + 0.5) / factor - 0.5;
            const double f = std::floor(u);
            const int a = int(f);
            result[size_t(i)] = {std::clamp(a, 0, size - 1), std::clamp(a + 1, 0, size - 1),
                                 quint32((u - f) * 256)};
        }
        return result;
    };
    const std::vector<Tap> across = taps(columns, gw);
    const std::vector<Tap> down = taps(rows, gh);
    // Two channels at a time: 0x00RR00BB and 0x00AA00GG.
    const auto mix = [](quint32 a, quint32 b, quint32 weight) {
        const quint32 w0 = 256 - weight;
        const quint32 rb = (((a & 0x00ff00ff) * w0 + (b & 0x00ff00ff) * weight) >> 8) & 0x00ff00ff;
        const quint32 ag = (((a >> 8) & 0x00ff00ff) * w0 + ((b >> 8) & 0x00ff00ff) * weight) & 0xff00ff00;
        return rb | ag;
    };
    // Each glow row widened first; a device row is then mixed from two.
    std::vector<quint32> wide(size_t(gh) * size_t(columns), 0);
    for (int j = 0; j < gh; ++j) {
        const auto* source = reinterpret_cast<const quint32*>(glow.constScanLine(j));
        quint32* row = wide.data() + size_t(j) * size_t(columns);
        for (int i = 0; i < columns; ++i) {
            const Tap& t = across[size_t(i)];
            row[i] = mix(source[t.from], source[t.to], t.weight);
        }
    }
    std::vector<quint32> strength(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        // As a horizontal gradient from the first point to the last.
        const double t = std::clamp(((i + 0.5) / dpr - x0) / (x1 - x0), 0.0, 1.0);
        strength[size_t(i)] = quint32(std::lround(kLineStrengthFirst + (kLineStrengthLast - kLineStrengthFirst) * t));
    }
    // Composed in place of the strokes, each pixel read before it is written:
    // a second canvas-sized image costs more in fresh memory than the mixing.
    for (int y = 0; y < rows; ++y) {
        const Tap& t = down[size_t(y)];
        const quint32* upper = wide.data() + size_t(t.from) * size_t(columns);
        const quint32* lower = wide.data() + size_t(t.to) * size_t(columns);
        auto* pixels = reinterpret_cast<quint32*>(line.scanLine(y));
        for (int i = 0; i < columns; ++i) {
            quint32 pixel = mix(upper[i], lower[i], t.weight);
            if (pixels[i] != 0) {
                const quint32 stroke = scaledPixel(pixels[i], strength[size_t(i)]);
                pixel = stroke + scaledPixel(pixel, 255 - qAlpha(stroke));
            }
            pixels[i] = pixel;
        }
    }
    drawOneToOne(painter, toDevice, line, origin);
}

} // namespace mindboard_chart_detail

namespace mcd = mindboard_chart_detail;


QFont MindboardChartPainter::scaleLabelFont() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(7);
    font.setWeight(QFont::Medium);
    return font;
}

void MindboardChartPainter::paintScaleLabel(QPainter& painter, const QString& text, const QPointF& at,
                                            const QColor& color, LabelAlign align) {
    const QFont font = scaleLabelFont();
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    double x = at.x();
    if (align == LabelAlign::right)
        x -= width;
    if (align == LabelAlign::centre)
        x -= width / 2;
    painter.save();
    painter.setFont(font);
    painter.setPen(mcd::chartAlpha(color, 0.62));
    painter.drawText(QPointF(x, at.y() + metrics.ascent()), text);
    painter.restore();
}

std::vector<MindboardChartPainter::Tick>
MindboardChartPainter::timeScaleTicks(const QRectF& plot, const std::vector<Instant>& days,
                                      const QTimeZone& zone) {
    std::vector<Tick> ticks;
    const int n = int(days.size());
    if (n < 2)
        return ticks;
    const QDate first = QDateTime::fromMSecsSinceEpoch(days.front().millis(), zone).date();
    for (const Instant& tick : chartTimeAxisTicks(days, zone)) {
        const QDate date = QDateTime::fromMSecsSinceEpoch(tick.millis(), zone).date();
        // Calendar days, so a tick after a daylight-saving change still sits
        // on its own day.
        const qint64 a = first.daysTo(date);
        if (a < 0 || a > n - 1)
            continue;
        const double x = plot.left() + double(a) / (n - 1) * plot.width();
        ticks.push_back({x, QStringLiteral("%1.%2.").arg(date.day()).arg(date.month())});
    }
    return ticks;
}

void MindboardChartPainter::paintVerticalLines(QPainter& painter, const std::vector<double>& xs, double top,
                                               double bottom, const QColor& color, double width) {
    const std::optional<QTransform> grid = mcd::deviceGrid(painter);
    if (!grid || !painter.testRenderHint(QPainter::Antialiasing)) {
        painter.save();
        painter.setPen(QPen(color, width));
        for (const double x : xs)
            painter.drawLine(QPointF(x, top), QPointF(x, bottom));
        painter.restore();
        return;
    }
    // Each line covers its width, and half of it beyond both ends (square
    // caps): a column's share times a row's share, the rows' the same for
    // every column. A line thinner than a device pixel is drawn a pixel
    // wide at that share of its strength, as the rasteriser draws it.
    const QTransform& toDevice = *grid;
    const double deviceWidth = width * toDevice.m11();
    const double halfX = std::max(deviceWidth, 1.0) / 2;
    const double halfY = deviceWidth < 1 ? 0.5 : width / 2 * toDevice.m22();
    const double y0 = toDevice.m22() * top + toDevice.dy() - halfY;
    const double y1 = toDevice.m22() * bottom + toDevice.dy() + halfY;
    const int firstRow = int(std::floor(y0));
    const int rows = int(std::ceil(y1)) - firstRow;
    if (rows <= 0)
        return;
    const double strength = color.alphaF() * std::min(deviceWidth, 1.0);
    for (const double x : xs) {
        const double centre = toDevice.m11() * x + toDevice.dx();
        const double x0 = centre - halfX, x1 = centre + halfX;
        const int firstColumn = int(std::floor(x0));
        const int columns = int(std::ceil(x1)) - firstColumn;
        if (columns <= 0)
            continue;
        QImage line(columns, rows, QImage::Format_ARGB32_Premultiplied);
        for (int r = 0; r < rows; ++r) {
            const double rowShare = mcd::overlapOfPixel(firstRow + r, y0, y1);
            auto* pixels = reinterpret_cast<QRgb*>(line.scanLine(r));
            for (int c = 0; c < columns; ++c) {
                const double a = strength * rowShare * mcd::overlapOfPixel(firstColumn + c, x0, x1);
                pixels[c] = qRgba(int(color.red() * a + 0.5), int(color.green() * a + 0.5),
                                  int(color.blue() * a + 0.5), int(255 * a + 0.5));
            }
        }
        mcd::drawOneToOne(painter, toDevice, line, QPoint(firstColumn, firstRow));
    }
}

void MindboardChartPainter::paintTimeScale(QPainter& painter, const QRectF& plot,
                                           const std::vector<Instant>& days, const QColor& color,
                                           double fullHeight, const QTimeZone& zone) {
    const std::vector<Tick> ticks = timeScaleTicks(plot, days, zone);
    if (ticks.empty())
        return;
    std::vector<double> xs;
    for (const Tick& t : ticks)
        xs.push_back(t.x);
    paintVerticalLines(painter, xs, plot.top(), plot.bottom(), mcd::chartAlpha(color, 0.09), 0.5);
    for (size_t k = 0; k < ticks.size(); ++k) {
        const LabelAlign align =
            k == 0 ? LabelAlign::left : (k + 1 == ticks.size() ? LabelAlign::right : LabelAlign::centre);
        paintScaleLabel(painter, ticks[k].label, QPointF(ticks[k].x, fullHeight - 8), color, align);
    }
}

MindboardChartPainter::TimelineShape
MindboardChartPainter::timelineShape(const KnowledgeTimelineSeries& series, TimelineGraphMode mode, double w,
                                     double h) {
    TimelineShape shape;
    const int n = int(series.days.size());
    if (n < 2 || w <= 0 || h <= 0)
        return shape;
    const double b = h - kBottomBand;
    if (w - kTimelineLeft - kInsetRight <= 0 || b - kTimelineTop <= 0)
        return shape;
    shape.plot = QRectF(QPointF(kTimelineLeft, kTimelineTop), QPointF(w - kInsetRight, b));
    std::vector<int> values;
    values.reserve(n);
    for (const auto& d : series.days)
        values.push_back(mode == TimelineGraphMode::growth ? d.totalEntries : d.newEntries + d.viewedEntries);
    shape.topValue = std::max(*std::max_element(values.begin(), values.end()), 1);
    shape.bottomValue =
        mode == TimelineGraphMode::growth ? *std::min_element(values.begin(), values.end()) : 0;
    const double range = std::max(shape.topValue - shape.bottomValue, 1);
    for (int j = 0; j < n; ++j) {
        const double x = kTimelineLeft + j * (w - kTimelineLeft - kInsetRight) / (n - 1);
        const double y = b - (values[j] - shape.bottomValue) / range * (b - kTimelineTop);
        shape.points.emplace_back(x, y);
    }
    return shape;
}


void MindboardChartPainter::fillAreaUnderLine(QPainter& painter, const std::vector<QPointF>& points, double base,
                                              double fadeTop, const QColor& color, double topOpacity) {
    if (points.size() < 2)
        return;
    const auto plainly = [&] {
        QPainterPath area;
        area.moveTo(points.front().x(), base);
        for (const QPointF& p : points)
            area.lineTo(p);
        area.lineTo(points.back().x(), base);
        area.closeSubpath();
        QLinearGradient fill(0, fadeTop, 0, base);
        fill.setColorAt(0, mcd::chartAlpha(color, topOpacity));
        fill.setColorAt(1, mcd::chartAlpha(color, 0));
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.fillPath(area, fill);
        painter.restore();
    };
    // A jagged line gives the rasteriser thousands of short edges; filling
    // the area as a polygon costs milliseconds. Cut at whole device pixels,
    // every column is bounded by one or two straight pieces, and its
    // coverage per row follows in closed form.
    const std::optional<QTransform> grid = mcd::deviceGrid(painter);
    if (!grid)
        return plainly();
    const QTransform& toDevice = *grid;
    const double sx = toDevice.m11(), sy = toDevice.m22(), tx = toDevice.dx(), ty = toDevice.dy();
    std::vector<double> xs(points.size()), ys(points.size());
    double top = base;
    for (size_t k = 0; k < points.size(); ++k) {
        xs[k] = sx * points[k].x() + tx;
        ys[k] = sy * points[k].y() + ty;
        if (k > 0 && xs[k] <= xs[k - 1])
            return plainly();
        top = std::min(top, points[k].y());
    }
    const double deviceBase = sy * base + ty;
    const QRect box(QPoint(int(std::floor(xs.front())), int(std::floor(sy * top + ty))),
                    QPoint(int(std::ceil(xs.back())) - 1, int(std::ceil(deviceBase)) - 1));
    if (box.isEmpty())
        return;
    if (qint64(box.width()) * box.height() > 16'000'000)
        return plainly();

    // Premultiplied colour per row, from the gradient at the row's centre;
    // the last row may reach below the base only in part.
    const int rows = box.height(), columns = box.width();
    const double strength = std::clamp(topOpacity, 0.0, 1.0) * color.alphaF();
    std::vector<std::array<float, 4>> rowColour(static_cast<size_t>(rows));
    std::vector<QRgb> rowFull(static_cast<size_t>(rows));
    std::vector<float> rowShare(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        const int row = box.top() + r;
        const double y = (row + 0.5 - ty) / sy;
        const double t = std::clamp((y - fadeTop) / (base - fadeTop), 0.0, 1.0);
        const double a = strength * (1 - t);
        rowColour[size_t(r)] = {float(255 * a), float(color.red() * a), float(color.green() * a),
                                float(color.blue() * a)};
        rowShare[size_t(r)] = float(std::clamp(deviceBase - row, 0.0, 1.0));
        rowFull[size_t(r)] = qRgba(int(color.red() * a * rowShare[size_t(r)] + 0.5),
                                   int(color.green() * a * rowShare[size_t(r)] + 0.5),
                                   int(color.blue() * a * rowShare[size_t(r)] + 0.5),
                                   int(255 * a * rowShare[size_t(r)] + 0.5));
    }

    // Per column: the first row the area touches, the first row it covers
    // whole, the column's covered width (less than 1 only at the ends) and
    // the shares of the rows in between.
    std::vector<int> firstRow(static_cast<size_t>(columns), rows), fullRow(static_cast<size_t>(columns), rows), shareAt(static_cast<size_t>(columns), 0);
    std::vector<float> columnWidth(static_cast<size_t>(columns), 0);
    std::vector<float> shares;
    shares.reserve(size_t(columns) * 4);
    size_t k = 0;
    for (int c = 0; c < columns; ++c) {
        const double left = std::max<double>(box.left() + c, xs.front());
        const double right = std::min<double>(box.left() + c + 1, xs.back());
        if (right <= left)
            continue;
        while (k + 2 < xs.size() && xs[k + 1] <= left)
            ++k;
        // The straight pieces over this column.
        struct Piece {
            double width, y0, y1;
        };
        std::array<Piece, 8> pieces;
        size_t count = 0;
        double highest = deviceBase, lowest = -1e300;
        for (size_t j = k; j + 1 < xs.size() && xs[j] < right; ++j) {
            const double a = std::max(left, xs[j]), b = std::min(right, xs[j + 1]);
            if (b <= a)
                continue;
            const double slope = (ys[j + 1] - ys[j]) / (xs[j + 1] - xs[j]);
            const Piece piece{b - a, ys[j] + slope * (a - xs[j]), ys[j] + slope * (b - xs[j])};
            if (count == pieces.size()) {
                // Many points inside one pixel column: fold them into one
                // piece of their mean height.
                Piece& last = pieces.back();
                const double mid = (last.y0 + last.y1) / 2 * last.width + (piece.y0 + piece.y1) / 2 * piece.width;
                last.width += piece.width;
                last.y0 = last.y1 = mid / last.width;
            } else {
                pieces[count++] = piece;
            }
            highest = std::min({highest, piece.y0, piece.y1});
            lowest = std::max({lowest, piece.y0, piece.y1});
        }
        const double width = right - left;
        const int first = std::clamp(int(std::floor(highest)) - box.top(), 0, rows);
        const int full = std::clamp(int(std::floor(lowest)) + 1 - box.top(), first, rows);
        firstRow[size_t(c)] = first;
        fullRow[size_t(c)] = full;
        columnWidth[size_t(c)] = float(width);
        shareAt[size_t(c)] = int(shares.size());
        for (int r = first; r < full; ++r) {
            const double row = box.top() + r;
            double sum = 0;
            for (size_t p = 0; p < count; ++p) {
                const Piece& piece = pieces[p];
                const double dy = piece.y1 - piece.y0;
                // The share of the row below the piece, along it.
                const double share = std::abs(dy) < 1e-9
                                         ? std::clamp(row + 1 - piece.y0, 0.0, 1.0)
                                         : (mcd::belowPrimitive(piece.y1, row) - mcd::belowPrimitive(piece.y0, row)) / dy;
                sum += piece.width * share;
            }
            // Nothing below the base.
            if (row + 1 > deviceBase)
                sum -= width * std::min(1.0, row + 1 - deviceBase);
            shares.push_back(float(std::clamp(sum, 0.0, 1.0)));
        }
    }

    // Written row by row, every pixel of the box.
    QImage scratch(box.size(), QImage::Format_ARGB32_Premultiplied);
    for (int r = 0; r < rows; ++r) {
        auto* line = reinterpret_cast<QRgb*>(scratch.scanLine(r));
        const auto& rgba = rowColour[size_t(r)];
        const QRgb whole = rowFull[size_t(r)];
        const float rowPart = rowShare[size_t(r)];
        for (int c = 0; c < columns; ++c) {
            float f;
            if (r < firstRow[size_t(c)]) {
                line[c] = 0;
                continue;
            }
            if (r >= fullRow[size_t(c)]) {
                if (columnWidth[size_t(c)] == 1.0f) {
                    line[c] = whole;
                    continue;
                }
                f = columnWidth[size_t(c)] * rowPart;
            } else {
                f = shares[size_t(shareAt[size_t(c)] + r - firstRow[size_t(c)])];
            }
            line[c] = qRgba(int(rgba[1] * f + 0.5f), int(rgba[2] * f + 0.5f), int(rgba[3] * f + 0.5f),
                            int(rgba[0] * f + 0.5f));
        }
    }
    mcd::drawOneToOne(painter, toDevice, scratch, box.topLeft());
}

void MindboardChartPainter::paintTimeline(QPainter& painter, const KnowledgeTimelineSeries& series,
                                          TimelineGraphMode mode, const QColor& color, double w, double h,
                                          const QTimeZone& zone) {
    const TimelineShape shape = timelineShape(series, mode, w, h);
    if (shape.points.empty())
        return;
    const QRectF& plot = shape.plot;
    const double b = plot.bottom();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(mcd::chartAlpha(color, 0.12), 0.5));
    painter.drawLine(QPointF(plot.left(), plot.top()), QPointF(plot.right(), plot.top()));
    painter.drawLine(QPointF(plot.left(), b), QPointF(plot.right(), b));

    std::vector<Instant> days;
    for (const auto& d : series.days)
        days.push_back(d.day);
    paintTimeScale(painter, plot, days, color, h, zone);

    fillAreaUnderLine(painter, shape.points, b, plot.top(), color, 0.14);

    mcd::paintGlowAndLine(painter, shape.points, color, w, h);
    painter.restore();
    paintScaleLabel(painter, QString::number(shape.topValue), QPointF(0, 1), color);
    paintScaleLabel(painter, QString::number(shape.bottomValue), QPointF(0, b - 5), color);
}

MindboardChartPainter::BubbleShape MindboardChartPainter::bubbleShape(const TopicDiversitySeries& series,
                                                                      double w, double h) {
    BubbleShape shape;
    const int n = int(series.days.size());
    if (n == 0 || w <= 0 || h <= 0)
        return shape;
    const double b = h - kBottomBand;
    if (w - 2 * kBubbleSide <= 0 || b - kBubbleTop <= 0)
        return shape;
    shape.plot = QRectF(QPointF(kBubbleSide, kBubbleTop), QPointF(w - kBubbleSide, b));
    const double c = shape.plot.center().y();
    const double maxCount = std::max(series.maxTopicCount, 1);
    for (int i = 0; i < n; ++i) {
        const int g = series.days[i].topicCount;
        const double s = g / maxCount;
        // One day alone sits at the left edge.
        const double x = kBubbleSide + (n > 1 ? i * (w - 2 * kBubbleSide) / (n - 1) : 0.0);
        Bubble bubble;
        bubble.centre = QPointF(x, c);
        bubble.radius = g > 0 ? std::sqrt(s) * (b - kBubbleTop) * 0.36 + 2 : 0.8;
        bubble.fillOpacity = g > 0 ? 0.18 + 0.34 * s : 0.08;
        bubble.outlined = g > 0;
        shape.bubbles.push_back(bubble);
    }
    return shape;
}

void MindboardChartPainter::paintDiversity(QPainter& painter, const TopicDiversitySeries& series,
                                           const QColor& color, double w, double h, const QTimeZone& zone) {
    const BubbleShape shape = bubbleShape(series, w, h);
    if (shape.bubbles.empty())
        return;
    const QRectF& plot = shape.plot;
    const double c = plot.center().y();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(mcd::chartAlpha(color, 0.40), 0.75));
    painter.drawLine(QPointF(plot.left(), c), QPointF(plot.right(), c));
    std::vector<Instant> days;
    for (const auto& d : series.days)
        days.push_back(d.day);
    paintTimeScale(painter, plot, days, color, h, zone);
    painter.setPen(Qt::NoPen);
    std::vector<TranslucentDisc> discs;
    discs.reserve(shape.bubbles.size());
    for (const Bubble& bubble : shape.bubbles)
        discs.push_back({bubble.centre, bubble.radius, bubble.fillOpacity});
    if (!paintTranslucentDiscs(painter, discs, color, QRectF(0, 0, w, h))) {
        for (const Bubble& bubble : shape.bubbles) {
            painter.setBrush(mcd::chartAlpha(color, bubble.fillOpacity));
            painter.drawEllipse(bubble.centre, bubble.radius, bubble.radius);
        }
    }
    // The outlines are stroked opaque into a layer drawn at 42 %: the same
    // look, without the slow path of semi-transparent anti-aliased strokes.
    // In device pixels the layer covers only the band of the circles.
    const auto strokeOutlines = [&](QPainter& o) {
        o.setRenderHint(QPainter::Antialiasing);
        o.setPen(QPen(mcd::opaque(color), 0.5));
        o.setBrush(Qt::NoBrush);
        for (const Bubble& bubble : shape.bubbles)
            if (bubble.outlined)
                o.drawEllipse(bubble.centre, bubble.radius, bubble.radius);
    };
    painter.save();
    painter.setOpacity(painter.opacity() * 0.42 * color.alphaF());
    if (const std::optional<QTransform> grid = mcd::deviceGrid(painter)) {
        QRectF reach;
        for (const Bubble& bubble : shape.bubbles)
            reach |= QRectF(bubble.centre - QPointF(bubble.radius, bubble.radius),
                            QSizeF(2 * bubble.radius, 2 * bubble.radius));
        const QRect box = grid->mapRect(reach).toAlignedRect().adjusted(-2, -2, 2, 2);
        QImage outlines(box.size(), QImage::Format_ARGB32_Premultiplied);
        outlines.fill(Qt::transparent);
        {
            QPainter o(&outlines);
            // Thin strokes write straight into the pixels only under a
            // clip of the painter's own; without one each pixel goes
            // through the span blender, at twice the cost.
            o.setClipRect(outlines.rect());
            o.setTransform(*grid * QTransform::fromTranslate(-box.x(), -box.y()));
            strokeOutlines(o);
        }
        mcd::drawOneToOne(painter, *grid, outlines, box.topLeft());
    } else {
        QImage outlines = mcd::layerFor(painter, w, h);
        {
            QPainter o(&outlines);
            strokeOutlines(o);
        }
        painter.drawImage(QPointF(0, 0), outlines);
    }
    painter.restore();
    // The size legend: small, middle and large.
    painter.setPen(Qt::NoPen);
    const double legend[3][3] = {{w - 32, 2.2, 0.28}, {w - 23, 3.2, 0.38}, {w - 14, 4.2, 0.48}};
    for (const auto& l : legend) {
        painter.setBrush(mcd::chartAlpha(color, l[2]));
        painter.drawEllipse(QPointF(l[0], 5), l[1], l[1]);
    }
    painter.restore();
    paintScaleLabel(painter, QString::number(series.maxTopicCount), QPointF(w, 0), color, LabelAlign::right);
}

} // namespace velkaris
