/*
 * Shows a prepared tag graph on the canvas and answers its questions about size, hits and outline,
 * with nodes named by their index in the current layout. setGraph() brings in graph, highlight and
 * inputs; painting then goes through one painter, either directly or through a scene that holds
 * its own copy. The scene is built on demand and dropped when graph, highlight, palette or style
 * changes, so a scene already handed out keeps its old look.
 */
#include "tag_graph_view.h"

#include <QEvent>
#include <QPainter>

namespace velkaris {

namespace {
// The pills and edges as drawn now: the painter is a value sharing its
// measured texts, and the graph keeps its layout alive.
class TagGraphScene : public GraphCanvasScene {
public:
    TagGraphScene(PreparedTagGraphPtr graph, TagGraphPainter painter, QColor surface)
        : m_graph(std::move(graph)), m_painter(std::move(painter)), m_surface(surface) {}
    void paint(QPainter& painter, const QRectF& visible, double deviceScale) const override {
        m_painter.paint(painter, visible, deviceScale, m_surface);
    }

private:
    PreparedTagGraphPtr m_graph;
    TagGraphPainter m_painter;
    QColor m_surface;
};
} // namespace

TagGraphView::TagGraphView(OpenEntries openEntries, QWidget* parent)
    : GraphCanvas(parent), m_openEntries(std::move(openEntries)) {
    setObjectName(QStringLiteral("tagGraphView"));
}

// Nodes enter in order with name and count, edges only by their number: tags a (3 entries) and b
// (1) joined by one edge give "2/1", then "a", tab, "3" and "b", tab, "1" on lines of their own.
QString TagGraphView::signatureOf(const TagGraphData& graph) {
    QString s = QString::number(graph.nodes.size()) + QChar(u'/') + QString::number(graph.edges.size());
    for (const TagNode& node : graph.nodes)
        s += QChar(u'\n') + node.name + QChar(u'\t') + QString::number(node.count());
    return s;
}

void TagGraphView::setGraph(PreparedTagGraphPtr graph, GraphCanvasInputs inputs) {
    const bool replaced = graph != m_graph;
    if (replaced) {
        m_graph = std::move(graph);
        // The painter keeps a bare pointer into the graph, so m_graph has to be set first and must
        // outlive it.
        m_painter = TagGraphPainter(m_graph ? &m_graph->laidOut : nullptr);
        m_scene.reset();
        graphReplaced();
    }
    const std::optional<QString> highlighted = inputs.highlighted;
    // A fresh painter has no highlight, so after a replacement it is set again even if the name is
    // unchanged.
    if (replaced || highlighted != m_painter.highlighted()) {
        QSet<QString> connected;
        if (highlighted && m_graph) {
            const QStringList names = m_graph->graph.connectedNames(*highlighted);
            connected = QSet<QString>(names.begin(), names.end());
        }
        m_painter.setHighlight(highlighted, std::move(connected));
        m_scene.reset();
        invalidateRendering();
    }
    setInputs(std::move(inputs));
}

QSizeF TagGraphView::contentSize() const {
    return m_graph ? m_graph->laidOut.size : QSizeF();
}

QString TagGraphView::graphSignature() const {
    return m_graph ? signatureOf(m_graph->graph) : QString();
}

int TagGraphView::nodeAtContent(const QPointF& point) const {
    if (!m_graph)
        return -1;
    const auto& nodes = m_graph->laidOut.nodes;
    for (int i = 0; i < nodes.size(); ++i) {
        const QRectF r = nodes[i].rect().adjusted(-kHitMargin, -kHitMargin, kHitMargin, kHitMargin);
        // Left and top edges belong to the pill, right and bottom do not.
        if (point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom())
            return i;
    }
    return -1;
}

// Accepts the -1 of nodeAtContent() and gives an empty key for it.
QString TagGraphView::nodeKey(int node) const {
    return m_graph && node >= 0 && node < m_graph->laidOut.nodes.size()
               ? m_graph->laidOut.nodes[node].node.name
               : QString();
}

// Four corners per node, clockwise from the top left, so node 2 owns points 8 to 11.
QList<QPointF> TagGraphView::boundaryPoints() const {
    QList<QPointF> points;
    if (!m_graph)
        return points;
    points.reserve(m_graph->laidOut.nodes.size() * 4);
    for (const TagGraphNodePlacement& p : m_graph->laidOut.nodes) {
        const QRectF r =
            p.rect().adjusted(-kBoundaryGrowth, -kBoundaryGrowth, kBoundaryGrowth, kBoundaryGrowth);
        points << r.topLeft() << r.topRight() << r.bottomRight() << r.bottomLeft();
    }
    return points;
}

void TagGraphView::openNode(int node) {
    if (!m_graph || node < 0 || node >= m_graph->laidOut.nodes.size())
        return;
    if (m_openEntries)
        m_openEntries(m_graph->laidOut.nodes[node]);
}

void TagGraphView::paintContent(QPainter& painter, const QRectF& visible, double deviceScale) {
    m_painter.paint(painter, visible, deviceScale, palette().color(QPalette::Window));
}

GraphCanvasScenePtr TagGraphView::scene() const {
    // Until the next reset, callers share one scene. Its painter copy is untouched by a later
    // setHighlight() on m_painter.
    if (!m_scene)
        m_scene = std::make_shared<const TagGraphScene>(m_graph, m_painter, palette().color(QPalette::Window));
    return m_scene;
}

void TagGraphView::changeEvent(QEvent* event) {
    // The window colour is fixed inside the scene, so it is dropped before the base class reacts.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_scene.reset();
    GraphCanvas::changeEvent(event);
}

} // namespace velkaris
