#pragma once

// Draws the laid-out interest graph: lines between tags that share entries
// (below all circles), one circle per tag in its community's colour faded
// toward the surface by age, a pulsing glow around tags used today, a ring
// around the highlighted tag and its neighbours with every other circle
// dimmed, and the tag fitted inside its circle.
//
// The canvas caches everything but the glows; on every pulse frame it draws
// the glows from cached sprites over that picture, around (never over) their
// circles. Lines lie on the plain surface, so they are
// drawn opaque in their colour mixed over the surface and batched per colour
// and width; fitted labels are kept per placement and only coloured when
// drawn.
//
// Copies share the lines and the fitted labels; drawing the base and the top
// changes nothing but the label cache, which is locked, so a copy can draw
// them on a worker while the original moves on.

#include "features/interest_graph/domain/interest_graph_layout_engine.h"
#include "shared/graph/canvas_text.h"
#include "interest_glow_sprites.h"

#include <QColor>
#include <QMutex>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace velkaris {

using InterestPlacements = std::shared_ptr<const std::vector<InterestGraphPlacement>>;

class InterestGraphPainter {
public:
    static constexpr double kCrossOpacity = 0.11;
    static constexpr double kCrossWidth = 0.8;
    static constexpr double kDimmedFactor = 0.35;
    static constexpr double kStrengthFloor = 0.55;
    static constexpr double kRingWidth = 3;
    // Lines up to this many device pixels wide are drawn straight into the
    // pixels of a plain image.
    static constexpr double kDirectLineWidth = 2;
    static constexpr double kDimmedTextOpacity = 0.55;

    InterestGraphPainter() = default;
    explicit InterestGraphPainter(InterestPlacements placements);

    const InterestPlacements& placements() const { return m_placements; }
    // `set` holds the highlighted tag and its neighbours.
    void setHighlight(std::optional<QString> highlighted, QSet<QString> set);
    const std::optional<QString>& highlighted() const { return m_highlighted; }
    bool isDimmed(const QString& tag) const { return m_highlighted && !m_set.contains(tag); }
    bool isRinged(const QString& tag) const { return m_highlighted && m_set.contains(tag); }

    // The glow sprites this painter draws from.
    InterestGlowSprites& sprites() { return m_sprites; }
    const InterestGlowSprites& sprites() const { return m_sprites; }
    // Indices of the placements that glow (used today).
    const std::vector<int>& glowing() const { return m_glowing; }

    // All layers in order, as the canvas composes them.
    void paint(QPainter& painter, const QRectF& visible, double deviceScale, const QColor& surface,
               double pulse);
    void paintBase(QPainter& painter, const QRectF& visible, double deviceScale, const QColor& surface) const;
    // `settled`: no zoom is under way (see InterestGlowSprites::draw).
    void paintGlow(QPainter& painter, const QRectF& visible, double deviceScale, double pulse,
                   bool settled = false);
    void paintTop(QPainter& painter, const QRectF& visible, double deviceScale) const;

    // The rules, open for tests.
    struct LineStyle {
        double opacity = 0;
        double width = 0;
    };
    // A line between two tags sharing `shared` entries, drawn from a tag
    // whose largest shared count is `peak`.
    static LineStyle lineStyle(bool crossCommunity, int shared, int peak);
    // Colour strength by age, at least 0.55 unless dimmed (then 35 %).
    static double strength(double daysSinceLastUse, bool dimmed);
    // `color` mixed from `surface` by `s`, channel by channel with opacity.
    static QColor mix(const QColor& surface, const QColor& color, double s);
    // The tag laid out to fit inside a circle of radius `r`: bold, up to 16
    // px, stepping down by 0.5 to 8.5 until every word fits the width
    // 1.65 r, the text fits three lines and 1.55 r of height.
    static CanvasText fitLabel(const QString& tag, double r);
    // The fitted label of placement `index`, made on first use.
    const CanvasText& label(int index) const;
    // Whether a large graph's lines are paired up on several threads (the
    // default) or on the constructing thread alone, for tests.
    static void pairLinesInParts(bool inParts);

private:
    struct Line {
        QPointF from;
        QPointF to;
        QRgb color;
        LineStyle style;
    };
    struct Labels {
        QMutex mutex;
        // One slot per placement, filled once; never resized.
        std::vector<std::optional<CanvasText>> fitted;
    };
    // Each line's batch (its colour mixed over the surface, its width),
    // made once for a scale and a surface and shared by the bands of a
    // picture, which each draw the lines of every batch that reach into
    // their rows.
    struct LineBatch {
        QRgb color;
        int widthKey;
        std::vector<int> lines;
    };
    struct LinePlan {
        double deviceScale = 0;
        QRgb surface = 0;
        std::vector<LineBatch> batches;
    };
    struct LinePlanSlot {
        QMutex mutex;
        std::shared_ptr<const LinePlan> plan;
    };
    std::shared_ptr<const LinePlan> linePlan(double deviceScale, const QColor& surface) const;
    void paintLines(QPainter& painter, const QRectF& visible, double deviceScale,
                    const QColor& surface) const;

    InterestPlacements m_placements;
    std::shared_ptr<const std::vector<Line>> m_lines = std::make_shared<const std::vector<Line>>();
    std::vector<int> m_glowing;
    std::shared_ptr<Labels> m_labels = std::make_shared<Labels>();
    std::shared_ptr<LinePlanSlot> m_linePlan = std::make_shared<LinePlanSlot>();
    std::optional<QString> m_highlighted;
    QSet<QString> m_set;
    InterestGlowSprites m_sprites;
};

} // namespace velkaris
