// The status strip: its rotation rules, swipes and dots, and where the two
// chart painters put their points, circles and labels.

#include "features/topics/presentation/mindboard_chart_painter.h"
#include "features/topics/presentation/mindboard_status_strip.h"
#include "shared/widgets/kit_theme.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

using namespace velkaris;

namespace {

// 90 days ending on `last` (local midnights in `zone`).
std::vector<Instant> dayStarts(QDate last, int n, const QTimeZone& zone) {
    std::vector<Instant> days;
    for (int i = n - 1; i >= 0; --i)
        days.push_back(Instant::fromDateTime(QDateTime(last.addDays(-i), QTime(0, 0), zone)));
    return days;
}

KnowledgeTimelineSeries timeline(const std::vector<int>& totals) {
    KnowledgeTimelineSeries s;
    const auto days = dayStarts(QDate(2026, 3, 20), int(totals.size()), QTimeZone::utc());
    for (size_t i = 0; i < totals.size(); ++i)
        s.days.push_back({days[i], totals[i], 0, 0});
    return s;
}

MindboardStatusSnapshot snapshot() {
    MindboardStatusSnapshot s;
    s.timeline = timeline(std::vector<int>(90, 3));
    for (const auto& d : s.timeline.days)
        s.diversity.days.push_back({d.day, 1});
    s.diversity.maxTopicCount = 1;
    return s;
}

} // namespace

TEST(MindboardStatusStrip, RotatesOnlyWhileActiveWithAnimations) {
    MindboardStatusStrip strip;
    strip.setSnapshot(snapshot());
    EXPECT_FALSE(strip.rotationTimer().isActive());
    strip.setActive(true);
    EXPECT_TRUE(strip.rotationTimer().isActive());
    EXPECT_EQ(strip.rotationTimer().interval(), 10000);
    strip.setAnimationsOff(true);
    EXPECT_FALSE(strip.rotationTimer().isActive());
    // Without animations the chart still changes by hand, at once.
    strip.showChart(2);
    EXPECT_EQ(strip.currentIndex(), 2);
    EXPECT_FALSE(strip.isFading());
    EXPECT_FALSE(strip.rotationTimer().isActive());
    strip.setAnimationsOff(false);
    strip.setActive(false);
    EXPECT_FALSE(strip.rotationTimer().isActive());
    strip.setActive(true);
    EXPECT_TRUE(strip.rotationTimer().isActive());
    EXPECT_GT(strip.rotationTimer().remainingTime(), 9900); // a full 10 seconds again
}

TEST(MindboardStatusStrip, ManualChangesRestartTheTimerButTheCurrentChartDoesNot) {
    MindboardStatusStrip strip;
    strip.resize(600, 80);
    strip.setSnapshot(snapshot());
    strip.setActive(true);
    strip.show();
    QTest::qWait(300);
    const int before = strip.rotationTimer().remainingTime();
    EXPECT_LT(before, 9800);
    // The current chart's dot keeps the old schedule.
    strip.dot(0)->click();
    EXPECT_EQ(strip.currentIndex(), 0);
    EXPECT_LE(strip.rotationTimer().remainingTime(), before);
    // Another dot changes the chart and starts the 10 seconds over.
    strip.dot(1)->click();
    EXPECT_EQ(strip.currentIndex(), 1);
    EXPECT_TRUE(strip.isFading());
    EXPECT_GT(strip.rotationTimer().remainingTime(), 9900);
    EXPECT_TRUE(strip.dot(1)->isChecked());
    EXPECT_FALSE(strip.dot(0)->isChecked());
    EXPECT_EQ(strip.toolTip(), "Creations and known latest reading times");
    // A tap elsewhere shows the next chart.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(300, 60));
    EXPECT_EQ(strip.currentIndex(), 2);
}

TEST(MindboardStatusStrip, SwipesNeedEightyPixelsPerSecond) {
    MindboardStatusStrip strip;
    strip.setSnapshot(snapshot());
    const struct {
        double velocity;
        int from, to;
    } cases[] = {
        {80, 0, 2},  // to the right: the previous chart, Growth -> Diversity
        {79, 0, 0},  // too slow
        {-80, 0, 1}, // to the left: the next chart
        {-79.9, 1, 1}, {500, 2, 1},
    };
    for (const auto& c : cases) {
        strip.setAnimationsOff(true);
        strip.showChart(c.from);
        strip.handleChartSwipe(c.velocity);
        EXPECT_EQ(strip.currentIndex(), c.to) << c.velocity << " from " << c.from;
    }
}

// A new snapshot paints again only the charts whose series changed; a chart
// fading out keeps its picture, so a snapshot during a fade costs one chart.
TEST(MindboardStatusStrip, NewSnapshotsPaintOnlyChangedChartsAndNeverTheOneFadingOut) {
    MindboardStatusStrip strip;
    strip.resize(600, 80);
    QImage frame(strip.size(), QImage::Format_ARGB32_Premultiplied);
    MindboardStatusSnapshot s = snapshot();
    strip.setSnapshot(s);
    const auto paintsForFrame = [&] {
        const int before = strip.chartPaints();
        strip.render(&frame);
        return strip.chartPaints() - before;
    };
    EXPECT_EQ(paintsForFrame(), 1);
    EXPECT_EQ(paintsForFrame(), 0);
    strip.showChart(1); // Growth fades out, Usage in
    ASSERT_TRUE(strip.isFading());
    EXPECT_EQ(paintsForFrame(), 1);
    s.diversity.maxTopicCount = 2; // not shown: nothing to paint
    strip.setSnapshot(s);
    EXPECT_EQ(paintsForFrame(), 0);
    s.timeline.days.back().totalEntries = 9; // Usage again, Growth stays as it was
    strip.setSnapshot(s);
    EXPECT_EQ(paintsForFrame(), 1);
    // Shown again, Growth has the new series.
    strip.setAnimationsOff(true);
    strip.showChart(0);
    EXPECT_EQ(paintsForFrame(), 1);
    // A new size paints the chart afresh.
    strip.resize(500, 80);
    EXPECT_EQ(paintsForFrame(), 1);
}

TEST(MindboardChartPainter, TimelineGeometry) {
    // All zero: a flat line on the bottom grid line, labelled 1 and 0.
    auto flat = MindboardChartPainter::timelineShape(timeline(std::vector<int>(90, 0)),
                                                     TimelineGraphMode::growth, 300, 80);
    ASSERT_EQ(flat.points.size(), 90u);
    EXPECT_EQ(flat.topValue, 1);
    EXPECT_EQ(flat.bottomValue, 0);
    for (const QPointF& p : flat.points)
        EXPECT_DOUBLE_EQ(p.y(), 80 - 11);
    EXPECT_DOUBLE_EQ(flat.points.front().x(), 25);
    EXPECT_DOUBLE_EQ(flat.points.back().x(), 300 - 4);

    // Totals from 40 to 52 span the whole plot height.
    std::vector<int> totals;
    for (int i = 0; i < 90; ++i)
        totals.push_back(40 + i * 12 / 89);
    auto growth = MindboardChartPainter::timelineShape(timeline(totals), TimelineGraphMode::growth, 300, 80);
    EXPECT_EQ(growth.topValue, 52);
    EXPECT_EQ(growth.bottomValue, 40);
    EXPECT_DOUBLE_EQ(growth.points.front().y(), 69);
    EXPECT_DOUBLE_EQ(growth.points.back().y(), 4);
    // Usage counts from 0, new plus viewed entries.
    KnowledgeTimelineSeries usage = timeline(std::vector<int>(90, 7));
    usage.days[89].newEntries = 2;
    usage.days[89].viewedEntries = 2;
    auto used = MindboardChartPainter::timelineShape(usage, TimelineGraphMode::usage, 300, 80);
    EXPECT_EQ(used.topValue, 4);
    EXPECT_EQ(used.bottomValue, 0);
    EXPECT_DOUBLE_EQ(used.points.back().y(), 4);

    // Too narrow or too low: nothing.
    EXPECT_TRUE(MindboardChartPainter::timelineShape(timeline(totals), TimelineGraphMode::growth, 29, 80)
                    .points.empty());
    EXPECT_FALSE(MindboardChartPainter::timelineShape(timeline(totals), TimelineGraphMode::growth, 30, 80)
                     .points.empty());
    EXPECT_TRUE(MindboardChartPainter::timelineShape(timeline(totals), TimelineGraphMode::growth, 300, 15)
                    .points.empty());
    EXPECT_TRUE(MindboardChartPainter::timelineShape(timeline({5}), TimelineGraphMode::growth, 300, 80)
                    .points.empty());
}

TEST(MindboardChartPainter, BubbleGeometry) {
    TopicDiversitySeries series;
    const auto days = dayStarts(QDate(2026, 3, 20), 90, QTimeZone::utc());
    for (int i = 0; i < 90; ++i)
        series.days.push_back({days[size_t(i)], i == 89 ? 4 : (i == 10 ? 1 : 0)});
    series.maxTopicCount = 4;
    const double h = 80, b = h - 11;
    const auto shape = MindboardChartPainter::bubbleShape(series, 400, h);
    ASSERT_EQ(shape.bubbles.size(), 90u);
    EXPECT_DOUBLE_EQ(shape.bubbles[0].radius, 0.8); // no topics: a faint dot
    EXPECT_DOUBLE_EQ(shape.bubbles[0].fillOpacity, 0.08);
    EXPECT_FALSE(shape.bubbles[0].outlined);
    EXPECT_DOUBLE_EQ(shape.bubbles[89].radius, 0.36 * (b - 5) + 2);
    EXPECT_DOUBLE_EQ(shape.bubbles[10].radius,
                     0.5 * (b - 5) * 0.36 + 2); // a quarter of the topics: half the radius
    EXPECT_DOUBLE_EQ(shape.bubbles[89].centre.x(), 398);
    EXPECT_DOUBLE_EQ(shape.bubbles[89].centre.y(), (5 + b) / 2);
    EXPECT_EQ(MindboardChartPainter::bubbleShape(series, 400, 17).bubbles.size(), 90u);
    EXPECT_TRUE(MindboardChartPainter::bubbleShape(series, 400, 15).bubbles.empty());
    EXPECT_TRUE(MindboardChartPainter::bubbleShape(series, 4, 80).bubbles.empty());
}

TEST(MindboardChartPainter, PaintsWhereTheGeometrySays) {
    const QColor color(0x20, 0x60, 0xC0);
    std::vector<int> totals;
    for (int i = 0; i < 90; ++i)
        totals.push_back(i);
    QImage image(600, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        MindboardChartPainter::paintTimeline(p, timeline(totals), TimelineGraphMode::growth, color, 600, 80,
                                             QTimeZone::utc());
    }
    const auto shape =
        MindboardChartPainter::timelineShape(timeline(totals), TimelineGraphMode::growth, 600, 80);
    // The newest point is drawn strong; far above the line nothing is.
    const QPoint last = shape.points.back().toPoint();
    EXPECT_LT(QColor(image.pixel(last.x() - 1, last.y())).red(), 160);
    EXPECT_GT(QColor(image.pixel(40, 20)).red(), 200);
    // The top label "89" sits at the top left.
    bool labelInk = false;
    for (int x = 0; x < 20; ++x)
        for (int y = 1; y < 9; ++y)
            labelInk |= QColor(image.pixel(x, y)).red() < 200;
    EXPECT_TRUE(labelInk);
}

TEST(MindboardChartPainter, TimeScaleLabelsDatesWithoutLeadingZeros) {
    const QTimeZone zone = QTimeZone::utc();
    const auto days = dayStarts(QDate(2026, 3, 20), 90, zone); // 21 Dec 2025 .. 20 Mar 2026
    const auto ticks = MindboardChartPainter::timeScaleTicks(QRectF(25, 4, 300, 60), days, zone);
    ASSERT_FALSE(ticks.empty());
    for (const auto& t : ticks) {
        const QStringList parts = t.label.split(QLatin1Char('.'));
        ASSERT_EQ(parts.size(), 3) << t.label.toStdString();
        EXPECT_FALSE(parts[0].startsWith(QLatin1Char('0'))) << t.label.toStdString();
        EXPECT_FALSE(parts[1].startsWith(QLatin1Char('0'))) << t.label.toStdString();
        const QDate date(2026 - (parts[1].toInt() == 12 ? 1 : 0), parts[1].toInt(), parts[0].toInt());
        EXPECT_EQ(date.dayOfWeek(), Qt::Monday) << t.label.toStdString();
        const qint64 a = QDate(2025, 12, 21).daysTo(date);
        EXPECT_DOUBLE_EQ(t.x, 25 + double(a) / 89 * 300);
    }
}

namespace {

// Paints the fast and the plain way onto the same coloured canvas at a
// pixel ratio and gives the largest difference of any channel.
int paintedDifference(QSize size, qreal dpr, const std::function<void(QPainter&)>& fast,
                      const std::function<void(QPainter&)>& plain) {
    std::array<QImage, 2> images;
    for (int k = 0; k < 2; ++k) {
        images[size_t(k)] = QImage(size * dpr, QImage::Format_ARGB32_Premultiplied);
        images[size_t(k)].setDevicePixelRatio(dpr);
        images[size_t(k)].fill(QColor(0xF2, 0xEC, 0xE0));
        QPainter p(&images[size_t(k)]);
        (k == 0 ? fast : plain)(p);
    }
    int worst = 0;
    for (int row = 0; row < images[0].height(); ++row) {
        const auto* a = reinterpret_cast<const QRgb*>(images[0].constScanLine(row));
        const auto* b = reinterpret_cast<const QRgb*>(images[1].constScanLine(row));
        for (int i = 0; i < images[0].width(); ++i)
            worst = std::max({worst, std::abs(qRed(a[i]) - qRed(b[i])), std::abs(qGreen(a[i]) - qGreen(b[i])),
                              std::abs(qBlue(a[i]) - qBlue(b[i])), std::abs(qAlpha(a[i]) - qAlpha(b[i]))});
    }
    return worst;
}

// A transparent layer as large as the painter's canvas, at its pixel ratio.
QImage transparentLayer(const QPainter& p, double w, double h) {
    const qreal dpr = p.device()->devicePixelRatioF();
    QImage layer(QSize(int(std::ceil(w * dpr)), int(std::ceil(h * dpr))), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    return layer;
}

// The bubble chart drawn with plain QPainter calls, each circle filled with
// its semi-transparent colour and the outlines stroked into a layer shown at
// 42 %: what the faster painter must look like.
void paintBubblesPlainly(QPainter& p, const TopicDiversitySeries& series, const QColor& color, double w, double h) {
    const auto shape = MindboardChartPainter::bubbleShape(series, w, h);
    const double c = shape.plot.center().y();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(color, 0.40), 0.75));
    p.drawLine(QPointF(shape.plot.left(), c), QPointF(shape.plot.right(), c));
    std::vector<Instant> days;
    for (const auto& d : series.days)
        days.push_back(d.day);
    MindboardChartPainter::paintTimeScale(p, shape.plot, days, color, h, QTimeZone::utc());
    p.setPen(Qt::NoPen);
    for (const auto& b : shape.bubbles) {
        p.setBrush(withOpacity(color, b.fillOpacity));
        p.drawEllipse(b.centre, b.radius, b.radius);
    }
    QImage outlines = transparentLayer(p, w, h);
    {
        QPainter o(&outlines);
        o.setRenderHint(QPainter::Antialiasing);
        o.setPen(QPen(color, 0.5));
        for (const auto& b : shape.bubbles)
            if (b.outlined)
                o.drawEllipse(b.centre, b.radius, b.radius);
    }
    p.setOpacity(0.42);
    p.drawImage(QPointF(0, 0), outlines);
    p.setOpacity(1);
    const double legend[3][3] = {{w - 32, 2.2, 0.28}, {w - 23, 3.2, 0.38}, {w - 14, 4.2, 0.48}};
    for (const auto& l : legend) {
        p.setBrush(withOpacity(color, l[2]));
        p.drawEllipse(QPointF(l[0], 5), l[1], l[1]);
    }
    p.restore();
    MindboardChartPainter::paintScaleLabel(p, QString::number(series.maxTopicCount), QPointF(w, 0), color,
                                           MindboardChartPainter::LabelAlign::right);
}

// The timeline drawn with plain QPainter calls: the area filled as one
// polygon, the glow stroked small and scaled up smoothly, the line stroked
// into a layer that a horizontal gradient fades.
void paintTimelinePlainly(QPainter& p, const KnowledgeTimelineSeries& series, TimelineGraphMode mode,
                          const QColor& color, double w, double h) {
    const auto shape = MindboardChartPainter::timelineShape(series, mode, w, h);
    const QRectF& plot = shape.plot;
    const double b = plot.bottom();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(color, 0.12), 0.5));
    p.drawLine(QPointF(plot.left(), plot.top()), QPointF(plot.right(), plot.top()));
    p.drawLine(QPointF(plot.left(), b), QPointF(plot.right(), b));
    std::vector<Instant> days;
    for (const auto& d : series.days)
        days.push_back(d.day);
    const auto ticks = MindboardChartPainter::timeScaleTicks(plot, days, QTimeZone::utc());
    p.setPen(QPen(withOpacity(color, 0.09), 0.5));
    for (const auto& t : ticks)
        p.drawLine(QPointF(t.x, plot.top()), QPointF(t.x, b));
    for (size_t k = 0; k < ticks.size(); ++k)
        MindboardChartPainter::paintScaleLabel(p, ticks[k].label, QPointF(ticks[k].x, h - 8), color,
                                               k == 0 ? MindboardChartPainter::LabelAlign::left
                                               : k + 1 == ticks.size() ? MindboardChartPainter::LabelAlign::right
                                                                       : MindboardChartPainter::LabelAlign::centre);
    QPainterPath area;
    area.moveTo(shape.points.front().x(), b);
    for (const QPointF& pt : shape.points)
        area.lineTo(pt);
    area.lineTo(shape.points.back().x(), b);
    QLinearGradient fill(0, plot.top(), 0, b);
    fill.setColorAt(0, withOpacity(color, 0.14));
    fill.setColorAt(1, withOpacity(color, 0));
    p.fillPath(area, fill);
    const double n = double(shape.points.size() - 1);
    QImage glow(int(std::ceil(w / 4)) + 2, int(std::ceil(h / 4)) + 2, QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        QPainter g(&glow);
        g.setRenderHint(QPainter::Antialiasing);
        g.scale(0.25, 0.25);
        for (size_t j = 1; j < shape.points.size(); ++j) {
            QPen pen(withOpacity(color, 0.10 + 0.16 * (j / n)), 5 + 3 * (j / n));
            pen.setCapStyle(Qt::RoundCap);
            g.setPen(pen);
            g.drawLine(shape.points[j - 1], shape.points[j]);
        }
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, glow.width() * 4, glow.height() * 4), glow);
    QImage line = transparentLayer(p, w, h);
    {
        QPainter l(&line);
        l.setRenderHint(QPainter::Antialiasing);
        for (size_t j = 1; j < shape.points.size(); ++j) {
            QPen pen(color, 0.8 + 1.8 * (j / n));
            pen.setCapStyle(Qt::RoundCap);
            l.setPen(pen);
            l.drawLine(shape.points[j - 1], shape.points[j]);
        }
        QLinearGradient strength(shape.points.front().x(), 0, shape.points.back().x(), 0);
        strength.setColorAt(0, QColor(0, 0, 0, 128));
        strength.setColorAt(1, QColor(0, 0, 0, 242));
        l.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        l.fillRect(QRectF(0, 0, w, h), strength);
    }
    p.drawImage(QPointF(0, 0), line);
    p.restore();
    MindboardChartPainter::paintScaleLabel(p, QString::number(shape.topValue), QPointF(0, 1), color);
    MindboardChartPainter::paintScaleLabel(p, QString::number(shape.bottomValue), QPointF(0, b - 5), color);
}

} // namespace

// The timeline's area, tick lines, glow and fading line are computed in
// device pixels; in both modes and at every pixel ratio the picture stays
// the plain one (rounding aside).
TEST(MindboardChartPainter, TimelineLooksAsPaintedPlainly) {
    std::vector<int> totals, used;
    for (int i = 0; i < 90; ++i) {
        totals.push_back(i * 3 + (i * 7) % 5);
        used.push_back((i * 7) % 11 == 0 ? 0 : (i * 37) % 17);
    }
    KnowledgeTimelineSeries usage = timeline(totals);
    for (size_t i = 0; i < usage.days.size(); ++i)
        usage.days[i].newEntries = used[i];
    const QColor color(0x7E, 0x4E, 0x98);
    const QSize size(1120, 92);
    for (const auto mode : {TimelineGraphMode::growth, TimelineGraphMode::usage}) {
        for (const qreal dpr : {1.0, 1.5, 2.0}) {
            const int worst = paintedDifference(
                size, dpr,
                [&](QPainter& p) {
                    MindboardChartPainter::paintTimeline(p, usage, mode, color, size.width(), size.height(),
                                                         QTimeZone::utc());
                },
                [&](QPainter& p) { paintTimelinePlainly(p, usage, mode, color, size.width(), size.height()); });
            // The glow and the line are composed with one rounding here and
            // blended with two there; a glow or fade out of place moves a
            // channel by far more.
            EXPECT_LE(worst, 4) << (mode == TimelineGraphMode::usage ? "usage" : "growth") << " at dpr " << dpr;
        }
    }
}

// The bubbles are filled through a scratch image to keep the paint fast; on
// a coloured background, at both pixel ratios, the picture stays the plain
// one (rounding aside).
TEST(MindboardChartPainter, BubbleChartLooksAsPaintedPlainly) {
    TopicDiversitySeries series;
    const auto days = dayStarts(QDate(2026, 3, 20), 90, QTimeZone::utc());
    for (int i = 0; i < 90; ++i)
        series.days.push_back({days[size_t(i)], (i * 7) % 11 == 0 ? 0 : (i * 5) % 9});
    series.maxTopicCount = 8;
    const QColor color(0x7E, 0x4E, 0x98);
    const QSize size(1120, 92);
    for (const qreal dpr : {1.0, 2.0}) {
        const int worst = paintedDifference(
            size, dpr,
            [&](QPainter& p) {
                MindboardChartPainter::paintDiversity(p, series, color, size.width(), size.height(), QTimeZone::utc());
            },
            [&](QPainter& p) { paintBubblesPlainly(p, series, color, size.width(), size.height()); });
        // Rounding moves a channel by a few units; a circle out of place or
        // of another strength moves it by far more.
        EXPECT_LE(worst, 3) << "dpr " << dpr;
    }
}

// The area under the timeline is computed column by column; it must look as
// the polygon filled with its gradient does, at every pixel ratio, under a
// moved painter, for a jagged line, a smooth one and one with more points
// than pixels.
TEST(MindboardChartPainter, AreaUnderTheLineLooksAsTheFilledPolygon) {
    struct Case {
        const char* name;
        int points;
        double width;
        std::function<double(int)> value; // 0..1 of the plot's height
    };
    const std::vector<Case> cases{
        {"jagged", 90, 1095, [](int i) { return ((i * 7) % 11 == 0) ? 0.0 : ((i * 37) % 17) / 16.0; }},
        {"smooth", 90, 1095, [](int i) { return i / 89.0; }},
        {"dense", 600, 150, [](int i) { return 0.5 + 0.5 * std::sin(i * 0.9); }},
    };
    const QColor color(0x7E, 0x4E, 0x98);
    const QSize size(1120, 92);
    const double top = 4, base = 81;
    for (const Case& c : cases) {
        std::vector<QPointF> points;
        for (int i = 0; i < c.points; ++i)
            points.emplace_back(25 + i * c.width / (c.points - 1), base - c.value(i) * (base - top));
        for (const qreal dpr : {1.0, 1.5, 2.0}) {
            const auto moved = [](QPainter& p) {
                p.setRenderHint(QPainter::Antialiasing);
                p.translate(0.3, 0.25);
            };
            const int worst = paintedDifference(
                size, dpr,
                [&](QPainter& p) {
                    moved(p);
                    MindboardChartPainter::fillAreaUnderLine(p, points, base, top, color, 0.6);
                },
                [&](QPainter& p) {
                    moved(p);
                    QPainterPath area;
                    area.moveTo(points.front().x(), base);
                    for (const QPointF& pt : points)
                        area.lineTo(pt);
                    area.lineTo(points.back().x(), base);
                    QLinearGradient fill(0, top, 0, base);
                    fill.setColorAt(0, withOpacity(color, 0.6));
                    fill.setColorAt(1, withOpacity(color, 0));
                    p.fillPath(area, fill);
                });
            EXPECT_LE(worst, 3) << c.name << " at dpr " << dpr;
        }
    }
}
