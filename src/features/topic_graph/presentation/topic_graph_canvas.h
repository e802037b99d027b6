#pragma once

// The canvas of the topic graph: the laid-out topics and entries under the
// shared pan, zoom and gesture rules. It lays the graph out itself when the
// graph's signature changes (a large graph on a worker, keeping the old
// picture until the new one is ready). A tap opens the node whose centre is
// nearest among those hit (a topic's detail screen or an entry's view); a
// long press highlights the node's cluster.

#include "shared/graph/graph_canvas.h"
#include "features/topic_graph/domain/topic_graph_data.h"
#include "topic_graph_painter.h"

#include <atomic>
#include <functional>
#include <memory>

namespace velkaris {

using TopicGraphPtr = std::shared_ptr<const TopicGraphData>;

class TopicGraphCanvas : public GraphCanvas {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.12;
    static constexpr double kBoundaryGrowth = 20;
    // Larger graphs are laid out on a worker: the final separation grows
    // with the square of the nodes and passes a frame's 16 ms at a few
    // hundred (see the topic graph benchmark).
    static constexpr int kWorkerThreshold = 400;

    using OpenLocation = std::function<void(const QString& location)>;

    explicit TopicGraphCanvas(OpenLocation open, QWidget* parent = nullptr);
    ~TopicGraphCanvas() override;

    void setGraph(TopicGraphPtr graph, GraphCanvasInputs inputs);
    const TopicGraphPtr& graph() const { return m_graph; }
    const TopicPlacements& placements() const { return m_placements; }
    QSizeF laidOutSize() const { return m_contentSize; }
    bool isLayingOut() const override { return m_layingOut; }
    TopicGraphPainter& painter() { return m_painter; }

    static QString signatureOf(const TopicGraphData& graph);
    // The placement at a content point, each shape grown by the hit margin:
    // among all hits the one with the nearest centre (the earlier on a tie);
    // -1 for none.
    static int hitTest(const std::vector<TopicGraphPlacement>& placements, const QPointF& contentPoint);

    bool isFittingLabels() const { return m_fittingLabels; }
    // Whether the view at its current scale draws any node's text: a graph
    // fitted small enough shows shapes only, and its picture is complete
    // without the labels.
    bool showsText() const;
    bool isFittingShownLabels() const { return m_fittingLabels && showsText(); }

Q_SIGNALS:
    void layoutApplied();
    void labelsFitted();

protected:
    QSizeF contentSize() const override { return m_contentSize; }
    QString graphSignature() const override { return m_signature; }
    double minScale() const override { return kMinScale; }
    int nodeAtContent(const QPointF& contentPoint) const override;
    QString nodeKey(int node) const override;
    QList<QPointF> boundaryPoints() const override;
    void openNode(int node) override;
    void paintContent(QPainter& painter, const QRectF& visible, double deviceScale) override;
    GraphCanvasScenePtr scene() const override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    // The new graph has the nodes and links of the laid-out one: the
    // placements stay where they are and take the new graph's nodes.
    void takeNodesInPlace();
    void applyLayout(TopicGraphPtr graph, std::vector<TopicGraphPlacement> placements, QSizeF size);
    void applyHighlight();
    void fitLabels();
    void cancelLabels();

    OpenLocation m_open;
    TopicGraphPtr m_graph;
    QString m_signature;
    TopicGraphPtr m_layoutGraph;
    TopicPlacements m_placements;
    QSizeF m_contentSize;
    // The largest size any placement's text starts from.
    double m_largestTextStart = 0;
    TopicGraphPainter m_painter;
    std::optional<QString> m_paintedHighlight;
    bool m_layingOut = false;
    bool m_fittingLabels = false;
    // The labels are fitted once the layout's first picture is shown.
    bool m_labelsAfterPicture = false;
    quint64 m_generation = 0;
    quint64 m_labelGeneration = 0;
    // Set when the labels being fitted are no longer wanted, so that their
    // fitting stops and leaves the threads to newer work.
    std::shared_ptr<std::atomic<bool>> m_labelsCancelled;
    // A copy of the painter as last drawn on a worker; made again after a
    // change.
    mutable GraphCanvasScenePtr m_scene;
};

} // namespace velkaris
