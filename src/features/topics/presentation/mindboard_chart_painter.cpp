#include "features/topics/presentation/mindboard_chart_painter.h"

#include "features/topics/domain/chart_time_axis_ticks.h"
#include "shared/widgets/kit_theme.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velkaris {

namespace mindboard_chart_detail {

QColor chartAlpha(const QColor& color, double opacity) {
    return withOpacity(color, std::clamp(opacity, 0.0, 1.0));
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

// Qt's raster engine hands an anti-aliased fill of more than about a
// hundred spans to its worker threads in parts and waits for them. For the
// many mid-sized shapes of a chart that hand-off costs far more than the
// filling itself (several ms per chart, more on a busy machine). Filling in
// Source mode takes the engine's inline path, and with an opaque colour it
// gives exactly what SourceOver gives. So opaque strokes into a layer use
// Source mode, and a semi-transparent shape is filled opaque into a scratch
// image and blended from there at the colour's opacity (an image blend is
// never threaded).
class InlineFiller {
public:
    // `w` × `h`: the canvas in the painter's coordinates.
    InlineFiller(QPainter& painter, double w, double h) : m_painter(painter), m_device(painter.deviceTransform()) {
        const QPaintDevice* device = painter.device();
        if (!device || m_device.type() > QTransform::TxScale ||
            painter.compositionMode() != QPainter::CompositionMode_SourceOver)
            return;
        // Blending back works in device pixels: the world transform must
        // be all there is besides the device's pixel ratio.
        m_dpr = device->devicePixelRatioF();
        const QTransform world = painter.worldTransform();
        if (!qFuzzyCompare(world.m11() * m_dpr, m_device.m11()) || !qFuzzyCompare(world.m22() * m_dpr, m_device.m22()))
            return;
        m_area = m_device.mapRect(QRectF(0, 0, w, h)).toAlignedRect();
        if (m_area.isEmpty())
            return;
        m_usable = true;
        m_scratch = QImage(m_area.size(), QImage::Format_ARGB32_Premultiplied);
        m_scratch.fill(Qt::transparent);
        m_bits = m_scratch.bits();
        m_scratchPainter.begin(&m_scratch);
        m_scratchPainter.setRenderHint(QPainter::Antialiasing);
        m_scratchPainter.setCompositionMode(QPainter::CompositionMode_Source);
        m_scratchPainter.setPen(Qt::NoPen);
        m_scratchPainter.setTransform(m_device * QTransform::fromTranslate(-m_area.x(), -m_area.y()));
    }

    // As painter.fillPath(path, color), at the painter's opacity.
    void fill(const QPainterPath& path, const QColor& color) {
        if (!m_usable) {
            m_painter.fillPath(path, color);
            return;
        }
        const QRect box = m_device.mapRect(path.boundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1).intersected(m_area);
        if (box.isEmpty())
            return;
        // Clear what an earlier shape left there, then fill.
        const QRect local = box.translated(-m_area.topLeft());
        const qsizetype stride = m_scratch.bytesPerLine();
        for (int y = local.top(); y <= local.bottom(); ++y)
            std::memset(m_bits + y * stride + local.left() * 4, 0, size_t(local.width()) * 4);
        m_scratchPainter.fillPath(path, opaque(color));
        m_painter.save();
        m_painter.setOpacity(m_painter.opacity() * color.alphaF());
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        m_painter.setWorldTransform(QTransform());
        m_painter.drawImage(QRectF(QPointF(box.topLeft()) / m_dpr, QSizeF(box.size()) / m_dpr), m_scratch,
                            QRectF(local));
        m_painter.restore();
    }

private:
    QPainter& m_painter;
    QTransform m_device;
    bool m_usable = false;
    qreal m_dpr = 1;
    QRect m_area;
    QImage m_scratch;
    uchar* m_bits = nullptr;
    QPainter m_scratchPainter;
};

void paintGlow(QPainter& painter, const std::vector<QPointF>& points, const QColor& color, double w,
               double h) {
    const int gw = std::max(1, int(std::ceil(w / kGlowScale)) + 2);
    const int gh = std::max(1, int(std::ceil(h / kGlowScale)) + 2);
    QImage glow(gw, gh, QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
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
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, gw * kGlowScale, gh * kGlowScale), glow);
    painter.restore();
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

void MindboardChartPainter::paintTimeScale(QPainter& painter, const QRectF& plot,
                                           const std::vector<Instant>& days, const QColor& color,
                                           double fullHeight, const QTimeZone& zone) {
    const std::vector<Tick> ticks = timeScaleTicks(plot, days, zone);
    if (ticks.empty())
        return;
    painter.save();
    painter.setPen(QPen(mcd::chartAlpha(color, 0.09), 0.5));
    for (const Tick& t : ticks)
        painter.drawLine(QPointF(t.x, plot.top()), QPointF(t.x, plot.bottom()));
    painter.restore();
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

    QPainterPath area;
    area.moveTo(shape.points.front().x(), b);
    for (const QPointF& p : shape.points)
        area.lineTo(p);
    area.lineTo(shape.points.back().x(), b);
    area.closeSubpath();
    QLinearGradient fill(0, plot.top(), 0, b);
    fill.setColorAt(0, mcd::chartAlpha(color, 0.14));
    fill.setColorAt(1, mcd::chartAlpha(color, 0));
    painter.setPen(Qt::NoPen);
    painter.fillPath(area, fill);

    mcd::paintGlow(painter, shape.points, color, w, h);
    // The line grows wider and stronger toward today. Semi-transparent
    // anti-aliased strokes are many times slower than opaque ones, so the
    // segments are stroked opaque into a layer whose opacity then runs from
    // 0.5 on the first day to 0.95 today, along x as t does.
    QImage line = mcd::layerFor(painter, w, h);
    {
        QPainter l(&line);
        l.setRenderHint(QPainter::Antialiasing);
        // Opaque strokes: Source mode draws them the same, without the
        // threaded hand-off.
        l.setCompositionMode(QPainter::CompositionMode_Source);
        const double n = double(shape.points.size() - 1);
        for (size_t j = 1; j < shape.points.size(); ++j) {
            const double t = double(j) / n;
            QPen pen(mcd::opaque(color), 0.8 + 1.8 * t);
            pen.setCapStyle(Qt::RoundCap);
            l.setPen(pen);
            l.drawLine(shape.points[j - 1], shape.points[j]);
        }
        QLinearGradient strength(shape.points.front().x(), 0, shape.points.back().x(), 0);
        strength.setColorAt(0, QColor(0, 0, 0, int(std::lround(255 * 0.5))));
        strength.setColorAt(1, QColor(0, 0, 0, int(std::lround(255 * 0.95))));
        l.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        l.fillRect(QRectF(0, 0, w, h), strength);
    }
    painter.drawImage(QPointF(0, 0), line);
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
    {
        mcd::InlineFiller filler(painter, w, h);
        for (const Bubble& bubble : shape.bubbles) {
            QPainterPath circle;
            circle.addEllipse(bubble.centre, bubble.radius, bubble.radius);
            filler.fill(circle, mcd::chartAlpha(color, bubble.fillOpacity));
        }
    }
    // The outlines are stroked opaque into a layer drawn at 42 %: the same
    // look, without the slow path of semi-transparent anti-aliased strokes.
    QImage outlines = mcd::layerFor(painter, w, h);
    {
        QPainter o(&outlines);
        o.setRenderHint(QPainter::Antialiasing);
        o.setCompositionMode(QPainter::CompositionMode_Source);
        o.setPen(QPen(mcd::opaque(color), 0.5));
        o.setBrush(Qt::NoBrush);
        for (const Bubble& bubble : shape.bubbles)
            if (bubble.outlined)
                o.drawEllipse(bubble.centre, bubble.radius, bubble.radius);
    }
    painter.save();
    painter.setOpacity(0.42 * color.alphaF());
    painter.drawImage(QPointF(0, 0), outlines);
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
