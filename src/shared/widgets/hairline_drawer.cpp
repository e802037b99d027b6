#include "hairline_drawer.h"

#include "shared/utils/line_clip.h"
#include "shared/widgets/worker_picture.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velkaris {

namespace {

// How many queued lines a flush walks between asking whether its picture is
// still wanted.
constexpr std::size_t kLinesBetweenStopChecks = 256;

// `src` over `dst` at `a` of 255, on all four channels: an opaque colour
// over an opaque or premultiplied pixel. At 0 the pixel stays as it was, at
// 255 it becomes the colour.
inline quint32 hairlineBlend(quint32 src, quint32 dst, quint32 a) {
    const quint32 b = 255 - a;
    quint32 lo = (src & 0xff00ff) * a + (dst & 0xff00ff) * b;
    lo = ((lo + ((lo >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 hi = ((src >> 8) & 0xff00ff) * a + ((dst >> 8) & 0xff00ff) * b;
    hi = (hi + ((hi >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return lo | hi;
}

inline double hairlineClamp01(double x) {
    return std::max(std::min(x, 1.0), 0.0);
}

// The integral of clamp(u, 0, 1) from -infinity to `u`, without branches
// (their outcome follows the data and would be mispredicted often).
inline double hairlineRamp(double u) {
    const double c = hairlineClamp01(u);
    return 0.5 * c * c + std::max(u - 1, 0.0);
}

inline int hairlineFloor(double x) {
    const int i = int(x);
    return i > x ? i - 1 : i;
}

// The pixels of a window of an image seen along a line's major axis
// (`Steep`: y) and across it; nothing outside the window is touched.
template <bool Steep> struct HairlinePixels {
    uchar* bits;
    qsizetype stride;
    int majorFrom, majorTo;
    int minorFrom, minorTo;
    quint32& at(int major, int minor) const {
        if constexpr (Steep)
            return reinterpret_cast<quint32*>(bits + major * stride)[minor];
        else
            return reinterpret_cast<quint32*>(bits + minor * stride)[major];
    }
};

// One line from (u0, v0) to (u1, v1) in major/minor device coordinates,
// u0 <= u1, |slope| <= 1. `half` is half the device width (0: a hairline).
template <bool Steep>
void hairlineWalk(const HairlinePixels<Steep>& px, double u0, double v0, double u1, double v1, double half,
                  quint32 color, double opacity) {
    const double length = u1 - u0;
    const double slope = length > 1e-12 ? (v1 - v0) / length : 0;
    const double scale = 255 * opacity;
    auto blend = [&](int u, int v, double cover) {
        const auto a = quint32(std::max(std::min(cover * scale + 0.5, 255.0), 0.0));
        quint32& p = px.at(u, v);
        p = hairlineBlend(color, p, a);
    };
    // The columns where the line's centre is within `reach` of the window's
    // rows across the major axis.
    auto columns = [&](double from, double to, double reach, int& first, int& last) {
        first = std::max(hairlineFloor(from), px.majorFrom);
        last = std::min(int(std::ceil(to)) - 1, px.majorTo - 1);
        if (std::abs(slope) < 1e-12)
            return;
        double a = u0 + (px.minorFrom - reach - v0) / slope;
        double b = u0 + (px.minorTo + reach - v0) / slope;
        if (a > b)
            std::swap(a, b);
        first = std::max(first, hairlineFloor(a));
        last = std::min(last, int(std::ceil(b)));
    };
    if (half <= 0) {
        // A hairline: one pixel across at each column's centre, split
        // between the two nearest pixels; the end columns by their share.
        int first = 0, last = -1;
        columns(u0, u1, 1.5, first, last);
        auto pair = [&](int u, double share) {
            const double v = v0 + (u + 0.5 - u0) * slope - 0.5;
            const int row = hairlineFloor(v);
            const double f = v - row;
            if (row >= px.minorFrom && row < px.minorTo)
                blend(u, row, (1 - f) * share);
            if (row + 1 >= px.minorFrom && row + 1 < px.minorTo)
                blend(u, row + 1, f * share);
        };
        // The columns the line crosses whole, in fixed point with 24 bits
        // of fraction: the centre moves by the slope from column to column.
        const int wholeFrom = std::max(first, int(std::ceil(u0))), wholeTo = std::min(last, hairlineFloor(u1) - 1);
        for (int u = first; u <= last && u < wholeFrom; ++u)
            pair(u, std::min(u + 1.0, u1) - std::max(double(u), u0));
        if (wholeFrom <= wholeTo) {
            constexpr double kOne = 1 << 24;
            qint64 v = qint64(std::llround((v0 + (wholeFrom + 0.5 - u0) * slope - 0.5) * kOne));
            const qint64 step = qint64(std::llround(slope * kOne));
            const quint32 alpha = quint32(std::lround(opacity * 256));
            for (int u = wholeFrom; u <= wholeTo; ++u, v += step) {
                const int row = int(v >> 24);
                const quint32 f = quint32(v >> 16) & 0xff;
                if (row >= px.minorFrom && row < px.minorTo) {
                    quint32& p = px.at(u, row);
                    p = hairlineBlend(color, p, ((255 - f) * alpha) >> 8);
                }
                if (row + 1 >= px.minorFrom && row + 1 < px.minorTo) {
                    quint32& p = px.at(u, row + 1);
                    p = hairlineBlend(color, p, (f * alpha) >> 8);
                }
            }
        }
        for (int u = std::max(first, std::max(wholeFrom, wholeTo + 1)); u <= last; ++u)
            pair(u, std::min(u + 1.0, u1) - std::max(double(u), u0));
        return;
    }
    // A band of the width: the covered area of each pixel is the integral
    // over its column of the band's overlap with its row (`across` is half
    // the band measured along the minor axis). Its ends are cut square to
    // the line: a pixel keeps the share of it on the inner side of an end,
    // measured along the line over the pixel's extent in that direction.
    const double norm = std::sqrt(1 + slope * slope);
    const double across = half * norm;
    const double dirU = 1 / norm, dirV = slope / norm;
    const double extent = (1 + std::abs(slope)) / norm;
    const double start = u0 * dirU + v0 * dirV, end = u1 * dirU + v1 * dirV;
    const double overhang = half * std::abs(dirV) + extent / 2;
    int first = 0, last = -1;
    columns(u0 - overhang, u1 + overhang, across + 2, first, last);
    // Columns whose every pixel lies wholly between the ends.
    const double innerFrom = u0 + overhang + 1, innerTo = u1 - overhang - 1;
    const bool flat = std::abs(slope) < 1e-9;
    const double perSlope = flat ? 0 : 1 / slope;
    for (int u = first; u <= last; ++u) {
        const double centre = v0 + (u - u0) * slope;
        const double low = centre - across, high = centre + across;
        // Rows wholly inside the band over the whole column.
        const double fullFrom = std::max(low, low + slope), fullTo = std::min(high, high + slope);
        const bool inner = u >= innerFrom && u <= innerTo;
        const int top = std::max(hairlineFloor(std::min(low, low + slope)), px.minorFrom);
        const int bottom = std::min(hairlineFloor(std::max(high, high + slope)), px.minorTo - 1);
        for (int v = top; v <= bottom; ++v) {
            double cover;
            if (v >= fullFrom && v + 1 <= fullTo) {
                cover = 1;
            } else if (flat) {
                cover = hairlineClamp01(high - v) - hairlineClamp01(low - v);
            } else {
                // The integral of clamp(edge - v, 0, 1) along the column,
                // upper edge less lower edge.
                cover = (hairlineRamp(high + slope - v) - hairlineRamp(high - v) - hairlineRamp(low + slope - v) +
                         hairlineRamp(low - v)) *
                        perSlope;
            }
            if (!inner) {
                const double along = (u + 0.5) * dirU + (v + 0.5) * dirV;
                cover *= hairlineClamp01((std::min(along + extent / 2, end) - std::max(along - extent / 2, start)) /
                                         extent);
            }
            blend(u, v, cover);
        }
    }
}

} // namespace

// The queue's storage, kept by each thread between drawers: fresh memory for
// tens of thousands of lines costs more in page faults than drawing them.
std::vector<HairlineDrawer::Segment>& HairlineDrawer::spareQueue() {
    thread_local std::vector<Segment> spare;
    return spare;
}

HairlineDrawer::HairlineDrawer(QPainter& painter) {
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || !painter.isActive())
        return;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return;
    if (painter.hasClipping() || painter.opacity() < 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return;
    m_image = image;
    m_toDevice = painter.deviceTransform();
    m_queue = std::move(spareQueue());
    m_queue.clear();
}

HairlineDrawer::~HairlineDrawer() {
    flush();
    if (m_queue.capacity() > spareQueue().capacity())
        spareQueue() = std::move(m_queue);
}

void HairlineDrawer::draw(const QList<QLineF>& lines, QRgb color, double deviceWidth, double opacity) {
    for (const QLineF& line : lines)
        draw(line, color, deviceWidth, opacity);
}

void HairlineDrawer::draw(const QLineF& line, QRgb color, double deviceWidth, double opacity) {
    if (!m_image || opacity <= 0)
        return;
    QLineF device = m_toDevice.map(line);
    // Cut to the image with room for the width, so that no cut end shows.
    const double reach = deviceWidth + 2;
    const QRectF bounds(-reach, -reach, m_image->width() + 2 * reach, m_image->height() + 2 * reach);
    if (!clipLineToRect(device, bounds))
        return;
    Segment s;
    s.steep = std::abs(device.dx()) < std::abs(device.dy());
    const QPointF a = s.steep ? QPointF(device.y1(), device.x1()) : device.p1();
    const QPointF b = s.steep ? QPointF(device.y2(), device.x2()) : device.p2();
    const bool forward = a.x() <= b.x();
    s.u0 = forward ? a.x() : b.x();
    s.v0 = forward ? a.y() : b.y();
    s.u1 = forward ? b.x() : a.x();
    s.v1 = forward ? b.y() : a.y();
    s.half = deviceWidth / 2;
    s.opacity = std::min(opacity, 1.0);
    s.color = color | 0xff000000u;
    s.top = int(std::floor(std::min(device.y1(), device.y2()) - reach));
    s.bottom = int(std::ceil(std::max(device.y1(), device.y2()) + reach));
    m_queue.push_back(s);
}

void HairlineDrawer::flush() {
    if (!m_image || m_queue.empty())
        return;
    uchar* const bits = m_image->bits();
    const qsizetype stride = m_image->bytesPerLine();
    const int width = m_image->width(), height = m_image->height();
    // About 256 KB of pixels per strip.
    const int rows = std::clamp(int((256 << 10) / std::max<qsizetype>(stride, 1)), 8, 256);
    for (int top = 0; top < height; top += rows) {
        const int bottom = std::min(top + rows, height);
        for (std::size_t k = 0; k < m_queue.size(); ++k) {
            // A picture no longer wanted is thrown away: the rest of its
            // lines would only hold up the next one.
            if (k % kLinesBetweenStopChecks == 0 && WorkerPicture::stopRequested()) {
                m_queue.clear();
                return;
            }
            const Segment& s = m_queue[k];
            if (s.bottom < top || s.top >= bottom)
                continue;
            if (s.steep) {
                const HairlinePixels<true> px{bits, stride, top, bottom, 0, width};
                hairlineWalk<true>(px, s.u0, s.v0, s.u1, s.v1, s.half, s.color, s.opacity);
            } else {
                const HairlinePixels<false> px{bits, stride, 0, width, top, bottom};
                hairlineWalk<false>(px, s.u0, s.v0, s.u1, s.v1, s.half, s.color, s.opacity);
            }
        }
    }
    m_queue.clear();
}

} // namespace velkaris
