#include "features/topics/presentation/translucent_discs.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace velkaris {

namespace {

// A cubic curve, cut in halves at its middle.
struct Cubic {
    QPointF p1, p2, p3, p4;
    std::pair<Cubic, Cubic> halves() const {
        const auto mid = [](QPointF a, QPointF b) { return (a + b) * 0.5; };
        const QPointF a = mid(p1, p2), b = mid(p2, p3), c = mid(p3, p4);
        const QPointF ab = mid(a, b), bc = mid(b, c), centre = mid(ab, bc);
        return {{p1, a, ab, centre}, {centre, bc, c, p4}};
    }
};

// The corners after p1 of the polygon the raster engine fills in place of a
// curve: halved until both inner control points lie within `tolerance`
// (per unit of the chord's length along the axes) of the chord, at most nine
// times, in the painter's units.
void flattenCubic(const Cubic& curve, double tolerance, std::vector<QPointF>& corners) {
    std::array<Cubic, 10> stack;
    std::array<int, 10> depth;
    stack[0] = curve;
    depth[0] = 9;
    int top = 0;
    while (top >= 0) {
        const Cubic& c = stack[size_t(top)];
        const QPointF chord = c.p4 - c.p1;
        double length = std::abs(chord.x()) + std::abs(chord.y());
        double off;
        if (length > 1) {
            const auto away = [&](QPointF p) {
                return std::abs(chord.x() * (c.p1.y() - p.y()) - chord.y() * (c.p1.x() - p.x()));
            };
            off = away(c.p2) + away(c.p3);
        } else {
            off = std::abs(c.p1.x() - c.p2.x()) + std::abs(c.p1.y() - c.p2.y()) + std::abs(c.p1.x() - c.p3.x()) +
                  std::abs(c.p1.y() - c.p3.y());
            length = 1;
        }
        if (off < tolerance * length || depth[size_t(top)] == 0) {
            corners.push_back(c.p4);
            --top;
        } else {
            auto [first, second] = c.halves();
            stack[size_t(top)] = second;
            stack[size_t(top) + 1] = first;
            depth[size_t(top) + 1] = --depth[size_t(top)];
            ++top;
        }
    }
}

// One side of a disc's polygon in device pixels, from its top corner to its
// bottom corner (y increasing).
using DiscSide = std::vector<QPointF>;

// The integral over heights of min(max(x(y) - column, 0), 1) along the
// straight piece from `a` to `b` (a.y() < b.y()): how much of the pixel
// column the piece's side covers.
double pieceCover(const QPointF& a, const QPointF& b, double column) {
    const double u0 = a.x() - column, u1 = b.x() - column;
    const double height = b.y() - a.y();
    // The integral of min(max(u, 0), 1) from 0 to u.
    const auto ramp = [](double u) { return u <= 0 ? 0.0 : u >= 1 ? u - 0.5 : 0.5 * u * u; };
    if (std::abs(u1 - u0) < 1e-9)
        return height * std::clamp(0.5 * (u0 + u1), 0.0, 1.0);
    return height * (ramp(u1) - ramp(u0)) / (u1 - u0);
}

// The part of one side inside the row [row, row + 1]: its pieces cut to the
// row, and the columns the side crosses.
struct SideInRow {
    std::vector<QPointF> ends;
    double leftmost = 0, rightmost = 0;

    // `at`: where the search for the row's pieces starts, moved along as
    // rows go down.
    void set(const DiscSide& side, size_t& at, double y0, double y1) {
        ends.clear();
        while (at + 2 < side.size() && side[at + 1].y() <= y0)
            ++at;
        const auto xAt = [](const QPointF& a, const QPointF& b, double y) {
            return a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y());
        };
        for (size_t k = at; k + 1 < side.size() && side[k].y() < y1; ++k) {
            const QPointF& a = side[k];
            const QPointF& b = side[k + 1];
            if (b.y() <= y0 || b.y() <= a.y())
                continue;
            const double from = std::max(a.y(), y0), to = std::min(b.y(), y1);
            if (ends.empty())
                ends.emplace_back(xAt(a, b, from), from);
            ends.emplace_back(xAt(a, b, to), to);
        }
        leftmost = 1e300;
        rightmost = -1e300;
        for (const QPointF& p : ends) {
            leftmost = std::min(leftmost, p.x());
            rightmost = std::max(rightmost, p.x());
        }
    }

    // How much of the pixel column from `column` lies left of the side,
    // integrated over the row's height.
    double cover(double column) const {
        double sum = 0;
        for (size_t k = 0; k + 1 < ends.size(); ++k)
            sum += pieceCover(ends[k], ends[k + 1], column);
        return sum;
    }
};

// A disc in device pixels, as the polygon the raster engine fills for it.
struct DeviceDisc {
    QPointF centre;
    double radius = 0;
    double opacity = 0;
    DiscSide left, right;
};

DeviceDisc discPolygon(const TranslucentDisc& disc, const QTransform& toDevice, double opacity) {
    DeviceDisc d;
    const double r = disc.radius;
    d.centre = toDevice.map(disc.centre);
    d.radius = r * toDevice.m11();
    d.opacity = opacity;
    // The quarter from the right to the bottom, as the painter builds its
    // circles, flattened in the painter's units to a quarter of a device
    // pixel; the other quarters are its mirror images.
    constexpr double kKappa = 0.5522847498;
    std::vector<QPointF> quarter{QPointF(r, 0)};
    flattenCubic({QPointF(r, 0), QPointF(r, r * kKappa), QPointF(r * kKappa, r), QPointF(0, r)},
                 0.25 / toDevice.m11(), quarter);
    // Corners land on 1/64 of a device pixel.
    const auto device = [&](double x, double y) {
        const QPointF p = toDevice.map(disc.centre + QPointF(x, y));
        return QPointF(std::round(p.x() * 64) / 64, std::round(p.y() * 64) / 64);
    };
    const size_t n = quarter.size();
    for (size_t k = n; k-- > 0;) {
        d.right.push_back(device(quarter[k].x(), -quarter[k].y()));
        d.left.push_back(device(-quarter[k].x(), -quarter[k].y()));
    }
    for (size_t k = 1; k < n; ++k) {
        d.right.push_back(device(quarter[k].x(), quarter[k].y()));
        d.left.push_back(device(-quarter[k].x(), quarter[k].y()));
    }
    return d;
}

// Multiplies what one row of pixels lets through (`through`, one factor per
// column from `left`, `width` of them) by what the disc's part in the row
// [row, row + 1] lets through. `rightAt` and `leftAt`: where the search for
// the row's pieces starts on each side; the sides in the row are worked out
// in `rightSide` and `leftSide`.
void throughDiscRow(float* through, int left, int width, const DeviceDisc& d, int row, size_t& rightAt,
                    size_t& leftAt, SideInRow& rightSide, SideInRow& leftSide) {
    const double y0 = std::max<double>(row, d.right.front().y());
    const double y1 = std::min<double>(row + 1, d.right.back().y());
    if (y1 <= y0)
        return;
    rightSide.set(d.right, rightAt, y0, y1);
    leftSide.set(d.left, leftAt, y0, y1);
    if (rightSide.ends.size() < 2 || leftSide.ends.size() < 2)
        return;
    const double height = y1 - y0;
    const int from = std::max(left, int(std::floor(leftSide.leftmost)));
    const int to = std::min(left + width, int(std::ceil(rightSide.rightmost)));
    // Columns between the two sides are covered over the whole height.
    const int wholeFrom = std::clamp(int(std::ceil(leftSide.rightmost)), from, to);
    const int wholeTo = std::clamp(int(std::floor(rightSide.leftmost)), wholeFrom, to);
    // The engine's coverage: the area in 256ths, at most 255 of 255.
    const auto passes = [&](double area) {
        const double coverage = std::min(255.0, std::ceil(std::max(area, 0.0) * 256 - 1e-9)) / 255;
        return float(1 - d.opacity * coverage);
    };
    const auto edge = [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const double inRight = i + 1 <= rightSide.leftmost ? height : rightSide.cover(i);
            const double inLeft = i >= leftSide.rightmost ? 0.0 : leftSide.cover(i);
            through[i - left] *= passes(inRight - inLeft);
        }
    };
    edge(from, wholeFrom);
    const float whole = passes(height);
    // Four at a time, which the compiler turns into one vector step.
    float* run = through + (wholeFrom - left);
    const int count = wholeTo - wholeFrom;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        run[i] *= whole;
        run[i + 1] *= whole;
        run[i + 2] *= whole;
        run[i + 3] *= whole;
    }
    for (; i < count; ++i)
        run[i] *= whole;
    edge(wholeTo, to);
}

// Rows that mirror each other about a row line at device height `axis` add
// up to the same number when the line lies on a pixel edge or a pixel
// centre: that sum, or -1 for a line anywhere else.
int mirrorRowSum(double axis) {
    const double twice = 2 * axis;
    if (std::abs(twice - std::round(twice)) > 1e-6)
        return -1;
    return int(std::lround(twice)) - 1;
}

} // namespace

bool paintTranslucentDiscs(QPainter& painter, const std::vector<TranslucentDisc>& discs, const QColor& color,
                           const QRectF& canvas) {
    const QTransform toDevice = painter.deviceTransform();
    if (!painter.device() || toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 ||
        std::abs(toDevice.m11() - toDevice.m22()) > 1e-9 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const double strength = painter.opacity() * color.alphaF();
    const QRect area = toDevice.mapRect(canvas).toAlignedRect();

    // The discs in device pixels, and the box they reach inside the canvas.
    std::vector<DeviceDisc> placed;
    placed.reserve(discs.size());
    double top = 1e300, bottom = -1e300, leftmost = 1e300, rightmost = -1e300;
    bool oneLine = true;
    for (const TranslucentDisc& disc : discs) {
        const double opacity = std::clamp(disc.opacity, 0.0, 1.0) * strength;
        if (disc.radius <= 0 || opacity <= 0)
            continue;
        DeviceDisc d = discPolygon(disc, toDevice, opacity);
        if (!placed.empty() && d.centre.y() != placed.front().centre.y())
            oneLine = false;
        top = std::min(top, d.right.front().y());
        bottom = std::max(bottom, d.right.back().y());
        for (const QPointF& p : d.left)
            leftmost = std::min(leftmost, p.x());
        for (const QPointF& p : d.right)
            rightmost = std::max(rightmost, p.x());
        placed.push_back(std::move(d));
    }
    if (placed.empty())
        return true;
    const int left = std::max(area.left(), int(std::floor(leftmost)));
    const int right = std::min(area.right() + 1, int(std::ceil(rightmost)));
    const int firstRow = std::max(area.top(), int(std::floor(top)));
    const int endRow = std::min(area.bottom() + 1, int(std::ceil(bottom)));
    if (right <= left || endRow <= firstRow)
        return true;
    const int width = right - left;

    // Below a shared centre line on the pixel grid only the lower rows are
    // worked out; the rows above it repeat them turned over.
    const int rowSum = oneLine ? mirrorRowSum(placed.front().centre.y()) : -1;
    int workFrom = firstRow, workTo = endRow;
    if (rowSum >= 0) {
        workFrom = (rowSum + 1) / 2;
        workTo = std::max(endRow - 1, rowSum - firstRow) + 1;
    }
    const int workRows = workTo - workFrom;
    if (workRows <= 0)
        return true;

    // What the pile lets through, per pixel of the worked rows.
    thread_local std::vector<float> through;
    through.assign(size_t(width) * size_t(workRows), 1.0f);
    thread_local SideInRow rightSide, leftSide;
    for (const DeviceDisc& d : placed) {
        const int from = std::max(workFrom, int(std::floor(d.right.front().y())));
        const int to = std::min(workTo, int(std::ceil(d.right.back().y())));
        size_t rightAt = 0, leftAt = 0;
        for (int row = from; row < to; ++row)
            throughDiscRow(through.data() + size_t(row - workFrom) * size_t(width), left, width, d, row, rightAt,
                           leftAt, rightSide, leftSide);
    }

    // The layer: the colour at what the pile holds back, premultiplied.
    std::array<QRgb, 256> tinted;
    for (int a = 0; a < 256; ++a)
        tinted[size_t(a)] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
    const int rows = endRow - firstRow;
    thread_local QImage layer;
    if (layer.width() < width || layer.height() < rows)
        layer = QImage(std::max(width, layer.width()), std::max(rows, layer.height()),
                       QImage::Format_ARGB32_Premultiplied);
    const auto scanLine = [&](int row) { return reinterpret_cast<QRgb*>(layer.scanLine(row - firstRow)); };
    const auto tint = [&](int row, int worked) {
        const float* in = through.data() + size_t(worked - workFrom) * size_t(width);
        QRgb* out = scanLine(row);
        for (int i = 0; i < width; ++i)
            out[i] = tinted[size_t(int((1.0f - in[i]) * 255.0f + 0.5f))];
    };
    for (int row = std::max(firstRow, workFrom); row < endRow; ++row)
        tint(row, row);
    // The rows above a shared centre line repeat those below, turned over.
    for (int row = firstRow; row < std::min(workFrom, endRow); ++row) {
        const int twin = rowSum - row;
        if (twin < endRow)
            std::memcpy(scanLine(row), scanLine(twin), size_t(width) * sizeof(QRgb));
        else
            tint(row, twin);
    }

    painter.save();
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(toDevice.inverted().mapRect(QRectF(left, firstRow, width, rows)), layer,
                      QRectF(0, 0, width, rows));
    painter.restore();
    return true;
}

} // namespace velkaris
