#pragma once

// Draws the laid-out topic graph in layout coordinates: the links under the
// entry circles under the topic rectangles, fills mixed from the surface
// colour, and while a node is highlighted its cluster ringed or outlined and
// everything else dimmed. Labels are fitted into their shapes by shrinking
// the font in steps of 0.5; a fitted label is made once per placement and
// only coloured when drawn. Links lie on the plain surface, so each is drawn
// opaque in its colour mixed over the surface, batched per colour and width.
//
// A painter is a value: copies share the placements, links and fitted
// labels, and painting changes nothing, so a copy can paint on a worker.

#include "shared/graph/canvas_text.h"
#include "features/topic_graph/domain/topic_graph_data.h"
#include "features/topic_graph/domain/topic_graph_layout_engine.h"

#include <QColor>
#include <QHash>
#include <QSet>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace velkaris {

using TopicPlacements = std::shared_ptr<const std::vector<TopicGraphPlacement>>;

class TopicGraphPainter {
public:
    static constexpr double kEdgeOpacity = 0.28;
    static constexpr double kDimmedEdgeOpacity = 0.06;
    static constexpr double kEdgeWidth = 1.6;
    static constexpr double kDimmedEdgeWidth = 0.8;
    static constexpr double kDimmedFill = 0.28;
    static constexpr double kEntryFill = 0.82;
    static constexpr double kRingWidth = 2.5;
    static constexpr double kOutlineWidth = 3.5;

    TopicGraphPainter() = default;
    TopicGraphPainter(TopicPlacements placements, const std::vector<TopicGraphEdge>& edges);

    const TopicPlacements& placements() const { return m_placements; }
    // `cluster` holds the highlighted key's cluster (see highlightCluster).
    void setHighlight(std::optional<QString> key, const QStringList& cluster);
    const std::optional<QString>& highlightKey() const { return m_highlight; }
    bool isDimmed(const QString& key) const { return m_highlight && !m_set.contains(key); }
    bool isHighlighted(const QString& key) const { return m_highlight && m_set.contains(key); }

    void paint(QPainter& painter, const QRectF& visible, double deviceScale, const QColor& surface) const;

    // `color` mixed from `surface` by `t`, channel by channel with opacity.
    static QColor mix(const QColor& surface, const QColor& color, double t);
    struct FittedLabel {
        CanvasText text;
        double fontSize = 0;
    };
    // The node's text fitted into its shape: from the start size down by
    // 0.5 until the widest word fits the width, nothing was cut and the
    // height fits; below 8 the last layout is kept as it is.
    static FittedLabel fitLabel(const TopicGraphPlacement& placement);
    // Labels fitted elsewhere (on a worker), one per placement. Until they
    // arrive a painter told to wait draws the shapes without text instead of
    // fitting hundreds of labels during one frame.
    void setLabels(std::vector<FittedLabel> labels);
    void setWaitForLabels(bool wait) { m_waitForLabels = wait; }
    // Once `cancelled` is set the labels not begun yet are left empty.
    static std::vector<FittedLabel> fitAll(const std::vector<TopicGraphPlacement>& placements,
                                           const std::atomic<bool>* cancelled = nullptr);
    // The size a node's text starts from before it is fitted. Text whose
    // start comes out below three device pixels cannot be read and is not
    // drawn: with every node's start below that, a picture holds no text.
    static double textStart(const TopicGraphPlacement& placement);
    static constexpr double kSmallestTextPixels = 3;

private:
    struct Edge {
        QPointF from;
        QPointF to;
        QString topicKey;
        QString entryKey;
        int colorIndex = 0;
    };
    void paintEdges(QPainter& painter, const QRectF& visible, double deviceScale, const QColor& surface) const;
    void paintNode(QPainter& painter, int index, const QColor& surface, double deviceScale) const;

    TopicPlacements m_placements;
    struct Shape {
        std::vector<Edge> edges;
        std::vector<int> entryOrder;
        std::vector<int> topicOrder;
    };
    std::shared_ptr<const Shape> m_shape;
    // One per placement once fitted; a missing one is fitted when drawn.
    std::shared_ptr<const std::vector<FittedLabel>> m_labels;
    std::optional<QString> m_highlight;
    QSet<QString> m_set;
    bool m_waitForLabels = false;
};

} // namespace velkaris
