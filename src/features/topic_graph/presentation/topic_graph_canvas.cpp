#include "topic_graph_canvas.h"

#include "core/router/app_routes.h"
#include "shared/utils/convex_hull.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QHash>
#include <QPainter>
#include "shared/utils/background_pool.h"

#include <algorithm>

namespace velkaris {

namespace {
// The painter as it draws now (a value sharing the placements and labels).
class TopicGraphScene : public GraphCanvasScene {
public:
    TopicGraphScene(TopicGraphPainter painter, QColor surface)
        : m_painter(std::move(painter)), m_surface(surface) {}
    void paint(QPainter& painter, const QRectF& visible, double deviceScale) const override {
        m_painter.paint(painter, visible, deviceScale, m_surface);
    }

private:
    TopicGraphPainter m_painter;
    QColor m_surface;
};
} // namespace

TopicGraphCanvas::TopicGraphCanvas(OpenLocation open, QWidget* parent)
    : GraphCanvas(parent), m_open(std::move(open)) {
    setObjectName(QStringLiteral("topicGraphCanvas"));
    connect(this, &GraphCanvas::pictureReady, this, [this] {
        if (m_labelsAfterPicture)
            fitLabels();
    });
}

// Labels are fitted with the application's fonts on a worker: a fitting
// still running is waited for, so it never outlives the application.
TopicGraphCanvas::~TopicGraphCanvas() {
    cancelLabels();
    for (QFutureWatcherBase* watcher : findChildren<QFutureWatcherBase*>())
        watcher->waitForFinished();
}

QString TopicGraphCanvas::signatureOf(const TopicGraphData& graph) {
    QString s = QString::number(graph.topics.size()) + QChar(u'/') + QString::number(graph.entries.size());
    for (const TopicGraphTopicNode& t : graph.topics) {
        s += QStringLiteral("\nt") + t.uid + QChar(u'\t') + QString::number(t.openCount);
        for (std::int64_t id : t.entryIds)
            s += QChar(u',') + QString::number(id);
    }
    for (const TopicGraphEntryNode& e : graph.entries) {
        s += QStringLiteral("\ne") + QString::number(e.id) + QChar(u'\t') + QString::number(e.viewCount);
        for (const QString& uid : e.topicUids)
            s += QChar(u'\t') + uid;
    }
    return s;
}

void TopicGraphCanvas::setGraph(TopicGraphPtr graph, GraphCanvasInputs inputs) {
    const bool replaced = graph && graph != m_graph;
    bool sameShape = false;
    if (replaced) {
        const QString signature = signatureOf(*graph);
        sameShape = m_layoutGraph && signature == m_signature && !m_layingOut;
        m_graph = std::move(graph);
        m_signature = signature;
    }
    if (inputs.highlighted != m_paintedHighlight || replaced) {
        m_paintedHighlight = inputs.highlighted;
        applyHighlight();
    }
    // The inputs first: a layout made now is fitted through them.
    setInputs(std::move(inputs));
    if (!replaced)
        return;
    if (sameShape) {
        // Same nodes and links: the layout stays, but what is drawn of the
        // nodes (a renamed topic, an entry's new label) is the new graph's.
        takeNodesInPlace();
    } else {
        relayout();
    }
    graphReplaced();
}

void TopicGraphCanvas::applyHighlight() {
    const QStringList cluster =
        m_paintedHighlight && m_graph ? m_graph->highlightCluster(*m_paintedHighlight) : QStringList();
    m_painter.setHighlight(m_paintedHighlight, cluster);
    m_scene.reset();
    invalidateRendering();
}

void TopicGraphCanvas::relayout() {
    const quint64 generation = ++m_generation;
    // The labels of the layout being replaced would only slow the new one.
    cancelLabels();
    TopicGraphPtr graph = m_graph;
    const std::size_t nodes = graph->topics.size() + graph->entries.size();
    if (nodes <= std::size_t(kWorkerThreshold)) {
        TopicGraphLayoutEngine::Shifted shifted =
            TopicGraphLayoutEngine::shiftToPositive(TopicGraphLayoutEngine::compute(*graph));
        m_layingOut = false;
        applyLayout(std::move(graph), std::move(shifted.placements), shifted.size);
        return;
    }
    // The old picture stays until the worker is done; a newer layout makes
    // this one's result stale. The engine is pure, so the placements are
    // the same as on this thread.
    m_layingOut = true;
    auto* watcher = new QFutureWatcher<TopicGraphLayoutEngine::Shifted>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, graph] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        TopicGraphLayoutEngine::Shifted shifted = watcher->result();
        m_layingOut = false;
        applyLayout(graph, std::move(shifted.placements), shifted.size);
    });
    QFuture<TopicGraphLayoutEngine::Shifted> future = runInBackground(
        [graph] { return TopicGraphLayoutEngine::shiftToPositive(TopicGraphLayoutEngine::compute(*graph)); });
    watcher->setFuture(future);
}

void TopicGraphCanvas::takeNodesInPlace() {
    if (!m_placements) {
        m_layoutGraph = m_graph;
        return;
    }
    QHash<QString, const TopicGraphTopicNode*> topics;
    for (const TopicGraphTopicNode& t : m_graph->topics)
        topics.insert(t.uid, &t);
    QHash<std::int64_t, const TopicGraphEntryNode*> entries;
    for (const TopicGraphEntryNode& e : m_graph->entries)
        entries.insert(e.id, &e);
    std::vector<TopicGraphPlacement> placements = *m_placements;
    for (TopicGraphPlacement& p : placements) {
        if (p.topic) {
            if (const TopicGraphTopicNode* t = topics.value(p.topic->uid))
                p.topic = *t;
        } else if (p.entry) {
            if (const TopicGraphEntryNode* e = entries.value(p.entry->id))
                p.entry = *e;
        }
    }
    if (placements == *m_placements) {
        m_layoutGraph = m_graph;
        return;
    }
    // Drawn again with labels fitted to the new texts.
    applyLayout(m_graph, std::move(placements), m_contentSize);
}

void TopicGraphCanvas::applyLayout(TopicGraphPtr graph, std::vector<TopicGraphPlacement> placements,
                                   QSizeF size) {
    m_layoutGraph = std::move(graph);
    m_placements = std::make_shared<const std::vector<TopicGraphPlacement>>(std::move(placements));
    m_contentSize = size;
    m_largestTextStart = 0;
    for (const TopicGraphPlacement& p : *m_placements)
        m_largestTextStart = std::max(m_largestTextStart, TopicGraphPainter::textStart(p));
    m_painter = TopicGraphPainter(m_placements, m_layoutGraph->edges);
    const QStringList cluster =
        m_paintedHighlight ? m_layoutGraph->highlightCluster(*m_paintedHighlight) : QStringList();
    m_painter.setHighlight(m_paintedHighlight, cluster);
    // The shapes are drawn without text until the labels are fitted.
    cancelLabels();
    m_fittingLabels = true;
    m_painter.setWaitForLabels(true);
    m_scene.reset();
    contentReplaced();
    // Fitting takes every background thread for a while. A view too small
    // for any text shows its picture first (the fitting would hold up its
    // drawing) and fits the labels for a later zoom once it is shown.
    m_labelsAfterPicture = isVisible() && !showsText();
    if (!m_labelsAfterPicture)
        fitLabels();
    Q_EMIT layoutApplied();
}

void TopicGraphCanvas::fitLabels() {
    // Fitting a label lays its text out again at every step of 0.5 (a
    // fraction of a millisecond each): all of them are fitted on workers
    // once per layout.
    m_labelsAfterPicture = false;
    const quint64 generation = m_labelGeneration;
    TopicPlacements placements = m_placements;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_labelsCancelled = cancelled;
    auto* watcher = new QFutureWatcher<std::vector<TopicGraphPainter::FittedLabel>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_labelGeneration)
            return;
        m_fittingLabels = false;
        m_painter.setLabels(watcher->result());
        m_scene.reset();
        // A picture without any text stays as it is: drawn again with the
        // labels it would look the same. The next picture (after a zoom)
        // has them.
        if (showsText())
            invalidateRendering();
        Q_EMIT labelsFitted();
    });
    QFuture<std::vector<TopicGraphPainter::FittedLabel>> future =
        runInBackground([placements, cancelled] { return TopicGraphPainter::fitAll(*placements, cancelled.get()); });
    watcher->setFuture(future);
}

void TopicGraphCanvas::cancelLabels() {
    // What a stopped fitting returns is incomplete: it is dropped.
    ++m_labelGeneration;
    if (m_labelsCancelled)
        m_labelsCancelled->store(true, std::memory_order_relaxed);
    m_labelsCancelled.reset();
}

bool TopicGraphCanvas::showsText() const {
    const double deviceScale = GraphTransformController::maxScale(transform()) * devicePixelRatioF();
    return m_largestTextStart * deviceScale >= TopicGraphPainter::kSmallestTextPixels;
}

int TopicGraphCanvas::nodeAtContent(const QPointF& point) const {
    return m_placements ? hitTest(*m_placements, point) : -1;
}

int TopicGraphCanvas::hitTest(const std::vector<TopicGraphPlacement>& all, const QPointF& point) {
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < int(all.size()); ++i) {
        const TopicGraphPlacement& p = all[std::size_t(i)];
        const double dx = point.x() - p.center.x(), dy = point.y() - p.center.y();
        bool hit;
        if (p.isTopic()) {
            // Left and top edges belong to the rectangle, right and bottom not.
            const QRectF r = p.bounds().adjusted(-kHitMargin, -kHitMargin, kHitMargin, kHitMargin);
            hit = point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() &&
                  point.y() < r.bottom();
        } else {
            const double reach = p.size + kHitMargin;
            hit = dx * dx + dy * dy <= reach * reach;
        }
        if (!hit)
            continue;
        // The nearest centre wins; on a tie the earlier placement stays.
        const double d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

QString TopicGraphCanvas::nodeKey(int node) const {
    if (!m_placements || node < 0 || node >= int(m_placements->size()))
        return QString();
    return (*m_placements)[std::size_t(node)].key;
}

QList<QPointF> TopicGraphCanvas::boundaryPoints() const {
    QList<QPointF> points;
    if (!m_placements)
        return points;
    points.reserve(qsizetype(m_placements->size()) * 8);
    for (const TopicGraphPlacement& p : *m_placements) {
        if (p.isTopic()) {
            const QRectF r =
                p.bounds().adjusted(-kBoundaryGrowth, -kBoundaryGrowth, kBoundaryGrowth, kBoundaryGrowth);
            points << r.topLeft() << r.topRight() << r.bottomRight() << r.bottomLeft();
        } else {
            points << ConvexHull::circleSamples(p.center, p.size + kBoundaryGrowth);
        }
    }
    return points;
}

void TopicGraphCanvas::openNode(int node) {
    if (!m_placements || node < 0 || node >= int(m_placements->size()) || !m_open)
        return;
    const TopicGraphPlacement& p = (*m_placements)[std::size_t(node)];
    m_open(p.isTopic() ? AppRoutes::topicDetail(p.topic->uid) : AppRoutes::entryView(p.entry->id));
}

void TopicGraphCanvas::paintContent(QPainter& painter, const QRectF& visible, double deviceScale) {
    m_painter.paint(painter, visible, deviceScale, palette().color(QPalette::Window));
}

GraphCanvasScenePtr TopicGraphCanvas::scene() const {
    if (!m_scene)
        m_scene = std::make_shared<const TopicGraphScene>(m_painter, palette().color(QPalette::Window));
    return m_scene;
}

void TopicGraphCanvas::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_scene.reset();
    GraphCanvas::changeEvent(event);
}

} // namespace velkaris
