#pragma once

// The two small charts of the mind board's status strip, painted with
// QPainter onto a canvas of the strip's size: the timeline (running total or
// daily usage as a line over a faint area, recent days drawn thicker) and the
// diversity bubbles (one circle per day, its area following the number of
// topics the day's new entries touched), both over a shared time scale of
// Mondays or first days of months.

#include "features/topics/domain/topic_activity_series.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTimeZone>

#include <vector>

class QPainter;

namespace velkaris {

enum class TimelineGraphMode { growth, usage };

class MindboardChartPainter {
public:
    // Timeline plot: 25 on the left for the scale labels, 4 at the top and
    // right, 11 at the bottom for the dates.
    static constexpr double kTimelineLeft = 25;
    static constexpr double kTimelineTop = 4;
    static constexpr double kInsetRight = 4;
    static constexpr double kBottomBand = 11;
    static constexpr double kBubbleSide = 2;
    static constexpr double kBubbleTop = 5;

    // Where the timeline's points lie; empty when nothing is drawn.
    struct TimelineShape {
        QRectF plot;
        int topValue = 0;
        int bottomValue = 0;
        std::vector<QPointF> points;
    };
    static TimelineShape timelineShape(const KnowledgeTimelineSeries& series, TimelineGraphMode mode,
                                       double w, double h);

    struct Bubble {
        QPointF centre;
        double radius = 0;
        double fillOpacity = 0;
        bool outlined = false;
    };
    struct BubbleShape {
        QRectF plot;
        std::vector<Bubble> bubbles;
    };
    static BubbleShape bubbleShape(const TopicDiversitySeries& series, double w, double h);

    // Fills the area between the line through `points` (x increasing) and
    // the level `base` below it, in `color` fading from `topOpacity` at
    // `fadeTop` to nothing at `base`: what filling that polygon with a
    // vertical gradient gives, computed column by column in device pixels.
    static void fillAreaUnderLine(QPainter& painter, const std::vector<QPointF>& points, double base,
                                  double fadeTop, const QColor& color, double topOpacity);

    static void paintTimeline(QPainter& painter, const KnowledgeTimelineSeries& series,
                              TimelineGraphMode mode, const QColor& color, double w, double h,
                              const QTimeZone& zone);
    static void paintDiversity(QPainter& painter, const TopicDiversitySeries& series, const QColor& color,
                               double w, double h, const QTimeZone& zone);

    // The dates under the plot: a faint line per tick and its "d.M." label,
    // the first left-aligned, the last right-aligned, the others centred.
    static void paintTimeScale(QPainter& painter, const QRectF& plot, const std::vector<Instant>& days,
                               const QColor& color, double fullHeight, const QTimeZone& zone);
    // Thin vertical lines from `top` to `bottom`, as stroked with a pen of
    // `width` (square caps), computed in device pixels where the painter
    // allows it.
    static void paintVerticalLines(QPainter& painter, const std::vector<double>& xs, double top, double bottom,
                                   const QColor& color, double width);
    // The tick positions along the plot's x axis, with their labels.
    struct Tick {
        double x = 0;
        QString label;
    };
    static std::vector<Tick> timeScaleTicks(const QRectF& plot, const std::vector<Instant>& days,
                                            const QTimeZone& zone);

    enum class LabelAlign { left, centre, right };
    static void paintScaleLabel(QPainter& painter, const QString& text, const QPointF& at,
                                const QColor& color, LabelAlign align = LabelAlign::left);
    static QFont scaleLabelFont();
};

} // namespace velkaris
