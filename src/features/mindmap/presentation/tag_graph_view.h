#pragma once

// The canvas of the tag map: the pills and edge lines of the prepared graph
// under the shared pan, zoom and gesture rules. A tap on a pill lists its
// entries in the tag's colour; a long press highlights the tag and its
// neighbours.

#include "features/mindmap/data/mindmap_prepared_graph_provider.h"
#include "shared/graph/graph_canvas.h"
#include "tag_graph_painter.h"

namespace velkaris {

class TagGraphView : public GraphCanvas {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.15;
    static constexpr double kBoundaryGrowth = 26;

    using OpenEntries = std::function<void(const TagGraphNodePlacement& placement)>;

    explicit TagGraphView(OpenEntries openEntries, QWidget* parent = nullptr);

    // New inputs from the host; `graph` holds the graph and its layout.
    void setGraph(PreparedTagGraphPtr graph, GraphCanvasInputs inputs);
    const PreparedTagGraphPtr& graph() const { return m_graph; }
    const TagGraphPainter& painter() const { return m_painter; }

    static QString signatureOf(const TagGraphData& graph);

protected:
    QSizeF contentSize() const override;
    QString graphSignature() const override;
    double minScale() const override { return kMinScale; }
    int nodeAtContent(const QPointF& contentPoint) const override;
    QString nodeKey(int node) const override;
    QList<QPointF> boundaryPoints() const override;
    void openNode(int node) override;
    void paintContent(QPainter& painter, const QRectF& visible, double deviceScale) override;
    GraphCanvasScenePtr scene() const override;
    void changeEvent(QEvent* event) override;

private:
    OpenEntries m_openEntries;
    PreparedTagGraphPtr m_graph;
    TagGraphPainter m_painter;
    // The graph and a copy of the painter as last drawn on a worker; made
    // again after a change.
    mutable GraphCanvasScenePtr m_scene;
};

} // namespace velkaris
