#pragma once

// The canvas of the interest graph: the circles of the laid-out graph under
// the shared pan, zoom and gesture rules. It lays the graph out itself when
// the graph's signature changes (a large graph on a worker, keeping the old
// picture until the new one is ready), pulses the glow of today's tags while
// it is shown, opens a tag's entries on a tap and highlights the tag and its
// neighbours on a long press.
//
// The lines, circles, rings and labels are drawn on a worker into the
// canvas's picture; only the glows are drawn on the interface thread, over
// the picture on every pulse frame. After a new layout the glows of the old
// one stay with the old picture until the new picture is shown.

#include "features/interest_graph/domain/interest_graph_data.h"
#include "shared/graph/graph_canvas.h"
#include "interest_graph_painter.h"

#include <QFuture>
#include <QSet>
#include <QVariantAnimation>

#include <atomic>
#include <functional>
#include <memory>

namespace velkaris {

using InterestGraphPtr = std::shared_ptr<const InterestGraphData>;

class InterestGraphCanvas : public GraphCanvas {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.12;
    static constexpr double kBoundaryGrowth = 20;
    static constexpr int kPulseMs = 1800;
    // Larger graphs are laid out on a worker: the layout's cost grows with
    // the square of the tags and passes 16 ms at a few hundred.
    static constexpr int kWorkerThreshold = 400;

    using OpenNode = std::function<void(const InterestGraphNode& node)>;

    explicit InterestGraphCanvas(OpenNode open, QWidget* parent = nullptr);
    ~InterestGraphCanvas() override;

    // New inputs from the host.
    void setGraph(InterestGraphPtr graph, GraphCanvasInputs inputs);
    const InterestGraphPtr& graph() const { return m_graph; }
    // The placements drawn now (of the last finished layout).
    const InterestPlacements& placements() const { return m_placements; }
    QSizeF laidOutSize() const { return m_contentSize; }
    bool isLayingOut() const override { return m_layingOut; }
    // A new layout is in place but its picture not yet shown (the glows of
    // the old one stay until then).
    bool areGlowsPending() const { return m_glowPending; }
    // Some glow waits for sprites being made on a worker (drawn at a near
    // pulse step or not at all meanwhile).
    bool areGlowSpritesPending() const;
    // A batch of glow sprites is being made on a worker.
    bool areGlowSpritesBeingMade() const { return m_spriteJobOut; }
    InterestGraphPainter& painter() { return m_painter; }

    double pulse() const { return m_pulse; }
    void setPulse(double value);
    bool isPulsing() const { return m_pulseAnimation.state() == QAbstractAnimation::Running; }
    int pulseRepaints() const { return m_pulseRepaints; }

    // The tag and the tags of its neighbours; just the tag when no node has it.
    QSet<QString> connectedTags(const QString& tag) const;

Q_SIGNALS:
    void layoutApplied();

protected:
    QSizeF contentSize() const override { return m_contentSize; }
    QString graphSignature() const override { return m_signature; }
    double minScale() const override { return kMinScale; }
    int nodeAtContent(const QPointF& contentPoint) const override;
    QString nodeKey(int node) const override;
    QList<QPointF> boundaryPoints() const override;
    void openNode(int node) override;
    void paintContent(QPainter& painter, const QRectF& visible, double deviceScale) override;
    void paintLive(QPainter& painter, const QRectF& visible, double deviceScale) override;
    GraphCanvasScenePtr scene() const override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void relayout();
    void applyLayout(InterestGraphPtr graph, InterestGraphPainter painter, QSizeF size);
    void applyHighlight();
    void syncPulse();
    void repaintGlows();
    void onPictureReady();
    void makeWantedSprites();

    OpenNode m_open;
    InterestGraphPtr m_graph;
    QString m_signature;
    quint64 m_shapeSerial = 0;
    // The graph the placements were made for (same signature as m_graph
    // unless a layout is on its way).
    InterestGraphPtr m_layoutGraph;
    InterestPlacements m_placements;
    QSizeF m_contentSize;
    InterestGraphPainter m_painter;
    // The painter as last handed to the worker; made again after a change.
    mutable GraphCanvasScenePtr m_scene;
    // Draws the glows: the painter of the layout the shown picture holds.
    InterestGraphPainter m_glowPainter;
    bool m_glowPending = false;
    // The glow sprites being made on a worker, if any.
    QFuture<InterestGlowSprites::Made> m_spriteJob;
    bool m_spriteJobOut = false;
    std::optional<QString> m_paintedHighlight;
    bool m_layingOut = false;
    quint64 m_generation = 0;
    // Raised when the layout running on a worker is no longer wanted.
    std::shared_ptr<std::atomic<bool>> m_layoutCancel;

    QVariantAnimation m_pulseAnimation;
    double m_pulse = 0;
    int m_pulseRepaints = 0;
};

} // namespace velkaris
