#pragma once

// Draws the laid-out tag graph: the edge lines first, then one pill per tag
// in node order (later pills on top). While a tag is highlighted, the pills
// of it and its neighbours are highlighted (white border), every other pill
// is dimmed to 35 %, and every edge not between two of them is faded.
//
// Texts are laid out once per layout, each when its pill is first drawn.
// Edges lie on the plain surface, so they are drawn opaque in their colour
// mixed over the surface (the raster engine strokes translucent
// anti-aliased lines many times slower), batched per colour and width.
// Pill shadows are blurred sprites, cached per corner radius and colour and
// stretched around each box.
//
// A painter is a value: copies share the measured texts and the shadow
// sprites, and painting changes nothing but those two, which are measured
// once under a flag and locked, so a copy can paint on a worker while the
// original moves on.

#include "features/mindmap/domain/tag_graph_laid_out.h"
#include "features/mindmap/domain/tag_pill_metrics.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSet>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QPainter;

namespace velkaris {

class TagGraphPainter {
public:
    static constexpr double kDimmedOpacity = 0.35;
    static constexpr double kFadedAlpha = 0.08;
    static constexpr double kShadowOpacity = 0.4;
    static constexpr double kShadowBlur = 8;
    static constexpr double kBorderWidth = 2.5;
    // Lines up to this many device pixels wide are drawn straight into the
    // pixels of a plain image.
    static constexpr double kDirectLineWidth = 2;

    TagGraphPainter() = default;
    explicit TagGraphPainter(const TagGraphLaidOut* laidOut);

    // `connected` holds the highlighted tag and its neighbours.
    void setHighlight(std::optional<QString> name, QSet<QString> connected);
    const std::optional<QString>& highlighted() const { return m_highlighted; }
    bool isHighlighted(const QString& name) const { return m_highlighted && m_connected.contains(name); }
    bool isDimmed(const QString& name) const { return m_highlighted && !m_connected.contains(name); }

    // Paints in content coordinates; `visible` culls, `deviceScale` (device
    // pixels per content unit) picks the detail.
    void paint(QPainter& painter, const QRectF& visible, double deviceScale, const QColor& surface) const;

    // The opaque colour of an edge drawn over `surface`.
    static QColor edgeColor(const TagGraphEdgeLine& line, bool faded, const QColor& surface);
    static double edgeWidth(const TagGraphEdgeLine& line, bool faded);
    // The visible box of a placement (its half size less the margin).
    static QRectF boxOf(const TagGraphNodePlacement& placement);

private:
    struct ShadowSprites {
        QMutex mutex;
        QHash<quint64, QImage> sprites;
    };
    // Each edge's batch (colour and width), made once for a scale and a
    // surface and shared by the bands of a picture, which each go through
    // the batches and draw the edges that reach into their rows.
    struct PlannedEdge {
        int index = 0;
        QRectF bounds;
        double width = 0;
        bool hairline = false;
        bool dimmedFrom = false;
        bool dimmedTo = false;
    };
    struct EdgeBatch {
        QRgb color;
        int widthKey;
        std::vector<PlannedEdge> edges;
    };
    struct EdgePlan {
        double deviceScale = 0;
        QRgb surface = 0;
        std::vector<EdgeBatch> batches;
    };
    struct EdgePlanSlot {
        QMutex mutex;
        std::shared_ptr<const EdgePlan> plan;
    };
    std::shared_ptr<const EdgePlan> edgePlan(double deviceScale, const QColor& surface) const;
    void paintEdges(QPainter& painter, const QRectF& visible, double deviceScale,
                    const QColor& surface) const;
    void paintPill(QPainter& painter, std::size_t index, double deviceScale) const;
    QImage shadowSprite(int radius, QRgb color) const;

    const TagGraphLaidOut* m_laidOut = nullptr;
    // Each pill's texts, laid out once when the pill is first drawn, by
    // whichever thread draws it first.
    struct PillTexts {
        explicit PillTexts(const TagGraphLaidOut& laidOut);
        const TagPillMetrics& at(std::size_t index) const;
        const TagGraphLaidOut& laidOut;
        mutable std::vector<TagPillMetrics> metrics;
        std::unique_ptr<std::once_flag[]> measured;
    };
    std::shared_ptr<const PillTexts> m_texts;
    // Each edge's two ends as node indices (-1 for a name no node has),
    // taken once per graph by the first plan for a highlight and shared by
    // the painter's copies: a plan then asks the highlight about each node
    // once, not about both ends of every edge.
    struct EdgeEnds {
        explicit EdgeEnds(const TagGraphLaidOut& laidOut);
        const std::vector<std::pair<int, int>>& get() const;
        const TagGraphLaidOut& laidOut;
        mutable std::vector<std::pair<int, int>> ends;
        mutable std::once_flag found;
    };
    std::shared_ptr<const EdgeEnds> m_edgeEnds;
    std::optional<QString> m_highlighted;
    QSet<QString> m_connected;
    std::shared_ptr<ShadowSprites> m_shadows = std::make_shared<ShadowSprites>();
    std::shared_ptr<EdgePlanSlot> m_edgePlan = std::make_shared<EdgePlanSlot>();
};

} // namespace velkaris
