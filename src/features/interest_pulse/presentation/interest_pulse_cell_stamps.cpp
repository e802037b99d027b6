#include "interest_pulse_cell_stamps.h"

#include <QHashFunctions>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>

namespace velkaris {

size_t qHash(const InterestPulseCellStamps::Shape& s, size_t seed) {
    return qHashMulti(seed, s.scale, s.side, s.radius, s.fracX, s.fracY);
}

size_t qHash(const InterestPulseCellStamps::Tinted& t, size_t seed) {
    return qHashMulti(seed, t.shape, t.color);
}

void InterestPulseCellStamps::clear() {
    m_masks.clear();
    m_stamps.clear();
}

const InterestPulseCellStamps::Mask& InterestPulseCellStamps::maskFor(const Shape& shape, const QPointF& frac,
                                                                      double scale, double side,
                                                                      double radius) {
    auto it = m_masks.constFind(shape);
    if (it != m_masks.cend())
        return *it;
    if (m_masks.size() >= kMaskLimit)
        m_masks.clear();
    Mask mask;
    // Two pixels of room around the shape for its antialiased edge.
    mask.half = int(std::ceil(shape.side / 2)) + 2;
    const int extent = 2 * mask.half + 2;
    mask.coverage = QImage(extent, extent, QImage::Format_Alpha8);
    // The same call as a direct fill, under the same scale, with the centre
    // at the same place inside its pixel, a few rows at a time: the raster
    // engine hands large batches of spans to a thread pool, and waking it
    // costs far more than filling a cell's handful of rows. The rows are
    // filled in one band image that keeps its painter (a new image would
    // need a new paint engine for every band) and copied into the mask.
    if (m_band.width() < extent) {
        if (m_bandPainter.isActive())
            m_bandPainter.end();
        m_band = QImage(std::max(extent, 64), kBandRows, QImage::Format_Alpha8);
        m_bandBits = m_band.bits();
        m_bandPainter.begin(&m_band);
        m_bandPainter.setRenderHint(QPainter::Antialiasing);
        m_bandPainter.setPen(Qt::NoPen);
        m_bandPainter.setBrush(Qt::black);
    }
    const qsizetype bandStride = m_band.bytesPerLine();
    for (int top = 0; top < extent; top += kBandRows) {
        const int rows = std::min(kBandRows, extent - top);
        for (int y = 0; y < rows; ++y)
            std::memset(m_bandBits + y * bandStride, 0, size_t(extent));
        QTransform t;
        t.translate(mask.half + frac.x(), mask.half + frac.y() - top);
        t.scale(scale, scale);
        m_bandPainter.setWorldTransform(t);
        m_bandPainter.drawRoundedRect(QRectF(-side / 2, -side / 2, side, side), radius, radius);
        for (int y = 0; y < rows; ++y)
            std::memcpy(mask.coverage.scanLine(top + y), m_bandBits + y * bandStride, size_t(extent));
    }
    mask.spans.resize(size_t(extent));
    for (int y = 0; y < extent; ++y) {
        const uchar* a = mask.coverage.constScanLine(y);
        Mask::Span& span = mask.spans[size_t(y)];
        int from = 0, to = extent;
        while (from < to && a[from] == 0)
            ++from;
        while (to > from && a[to - 1] == 0)
            --to;
        int solidFrom = from;
        while (solidFrom < to && a[solidFrom] != 255)
            ++solidFrom;
        int solidTo = solidFrom;
        while (solidTo < to && a[solidTo] == 255)
            ++solidTo;
        span = {from, solidFrom, solidTo, to};
        if (to > from)
            mask.ink |= QRect(from, y, to - from, 1);
    }
    return *m_masks.insert(shape, std::move(mask));
}

void InterestPulseCellStamps::tint(const QImage& coverage, QRgb c, double scale, QImage& out) {
    const int w = coverage.width(), h = coverage.height();
    if (out.width() != w || out.height() != h || out.format() != QImage::Format_ARGB32_Premultiplied)
        out = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    // At the device's ratio the stamp is copied pixel for pixel.
    out.setDevicePixelRatio(scale);
    // Every channel of the premultiplied colour times the coverage, rounded
    // as the raster engine rounds its coverage products; worked out once
    // per coverage value.
    std::array<quint32, 256> tinted;
    const quint32 rb = c & 0xff00ff, ag = (c >> 8) & 0xff00ff;
    for (quint32 m = 0; m < 256; ++m) {
        quint32 t = rb * m;
        t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
        quint32 u = ag * m;
        u = (u + ((u >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
        tinted[m] = t | u;
    }
    tinted[0] = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* a = coverage.constScanLine(y);
        auto* o = reinterpret_cast<quint32*>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            o[x] = tinted[a[x]];
    }
}

namespace {
// A premultiplied colour times a coverage out of 255, rounded as the raster
// engine rounds it.
quint32 pulseCoverageTimes(quint32 c, quint32 m) {
    quint32 t = (c & 0xff00ff) * m;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 u = ((c >> 8) & 0xff00ff) * m;
    u = (u + ((u >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return t | u;
}
} // namespace

void InterestPulseCellStamps::beginRun(QPainter& painter, const QRectF& area) {
    m_runPainter = nullptr;
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() != device.m11() ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return;
    m_runArea = device.mapRect(area).toAlignedRect();
    if (m_runArea.isEmpty())
        return;
    if (m_run.width() < m_runArea.width() || m_run.height() < m_runArea.height()) {
        m_run = QImage(m_runArea.size().expandedTo(m_run.size()), QImage::Format_ARGB32_Premultiplied);
        m_run.fill(0);
    }
    m_runInk = QRect();
    m_runScale = device.m11();
    m_runPainter = &painter;
}

bool InterestPulseCellStamps::writeIntoRun(const Mask& mask, QRgb color, QPoint at) {
    const QRect ink = mask.ink.translated(at);
    if (!m_runArea.contains(ink))
        return false;
    m_runInk |= ink;
    const QPoint origin = at - m_runArea.topLeft();
    for (int y = mask.ink.top(); y <= mask.ink.bottom(); ++y) {
        const Mask::Span& span = mask.spans[size_t(y)];
        if (span.to <= span.from)
            continue;
        const uchar* a = mask.coverage.constScanLine(y);
        auto* out = reinterpret_cast<quint32*>(m_run.scanLine(origin.y() + y)) + origin.x();
        // Cells of a run never overlap: each pixel takes its cell's colour.
        for (int x = span.from; x < span.solidFrom; ++x)
            if (a[x])
                out[x] = pulseCoverageTimes(color, a[x]);
        std::fill(out + span.solidFrom, out + span.solidTo, quint32(color));
        for (int x = span.solidTo; x < span.to; ++x)
            if (a[x])
                out[x] = pulseCoverageTimes(color, a[x]);
    }
    return true;
}

void InterestPulseCellStamps::endRun(QPainter& painter) {
    if (m_runPainter != &painter) {
        m_runPainter = nullptr;
        return;
    }
    m_runPainter = nullptr;
    if (m_runInk.isEmpty())
        return;
    const QRect source = m_runInk.translated(-m_runArea.topLeft());
    // A view of the written pixels at the device's ratio: drawn at a point,
    // it is copied pixel for pixel by the engine's plain blend.
    const qsizetype stride = m_run.bytesPerLine();
    QImage view(m_run.bits() + source.y() * stride + source.x() * 4, source.width(), source.height(), stride,
                QImage::Format_ARGB32_Premultiplied);
    view.setDevicePixelRatio(m_runScale);
    painter.drawImage(painter.deviceTransform().inverted().map(QPointF(m_runInk.topLeft())), view);
    // Left empty for the next run.
    for (int y = source.top(); y <= source.bottom(); ++y)
        std::memset(m_run.scanLine(y) + size_t(source.left()) * 4, 0, size_t(source.width()) * 4);
}

void InterestPulseCellStamps::draw(QPainter& painter, const QPointF& center, double side, double radius,
                                   const QColor& fill, bool keep) {
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    // Stamps only where the device is the painter's coordinates scaled
    // evenly and moved; anything else is filled directly.
    if (device.type() > QTransform::TxScale || scale <= 0 || device.m22() != scale || fill.alpha() == 0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        if (fill.alpha() == 0)
            return;
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(center.x() - side / 2, center.y() - side / 2, side, side), radius,
                                radius);
        painter.restore();
        return;
    }
    const QPointF at = device.map(center);
    const QPointF whole(std::floor(at.x()), std::floor(at.y()));
    const QPointF frac = at - whole;
    const Shape shape{scale, side * scale, radius * scale, int(std::lround(frac.x() * 64)),
                      int(std::lround(frac.y() * 64))};
    const Mask& mask = maskFor(shape, QPointF(shape.fracX / 64.0, shape.fracY / 64.0), scale, side, radius);
    const QRgb color = qPremultiply(fill.rgba());
    if (m_runPainter == &painter &&
        writeIntoRun(mask, color, (whole - QPointF(mask.half, mask.half)).toPoint()))
        return;
    const QImage* stamp = nullptr;
    if (keep) {
        const Tinted key{shape, color};
        auto it = m_stamps.constFind(key);
        if (it == m_stamps.cend()) {
            if (m_stamps.size() >= kStampLimit)
                m_stamps.clear();
            QImage image;
            tint(mask.coverage, color, scale, image);
            it = m_stamps.insert(key, std::move(image));
        }
        stamp = &*it;
    } else {
        tint(mask.coverage, color, scale, m_scratch);
        stamp = &m_scratch;
    }
    // The stamp's top-left device pixel, back in the painter's coordinates.
    const QPointF topLeft = device.inverted().map(whole - QPointF(mask.half, mask.half));
    painter.drawImage(topLeft, *stamp);
}

} // namespace velkaris
