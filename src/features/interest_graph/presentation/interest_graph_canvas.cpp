#include "interest_graph_canvas.h"

#include "features/interest_graph/domain/interest_graph_layout_engine.h"
#include "shared/utils/convex_hull.h"

#include <QFutureWatcher>
#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include "shared/utils/background_pool.h"

#include <cmath>

namespace velkaris {

namespace {
// The lines, circles, rings and labels as drawn now: the painter is a value
// sharing its lines and fitted labels with the canvas's.
class InterestGraphScene : public GraphCanvasScene {
public:
    InterestGraphScene(InterestGraphPainter painter, QColor surface)
        : m_painter(std::move(painter)), m_surface(surface) {}
    void paint(QPainter& painter, const QRectF& visible, double deviceScale) const override {
        m_painter.paintBase(painter, visible, deviceScale, m_surface);
        m_painter.paintTop(painter, visible, deviceScale);
    }

private:
    InterestGraphPainter m_painter;
    QColor m_surface;
};

// Whether two graphs have everything the layout and the drawing read in
// common. Compared field by field: a graph of thousands of tags lists
// hundreds of thousands of neighbours, and hashing them all on every
// rebuild stalled the interface for about a hundred milliseconds; a
// comparison stops at the first difference, and equal graphs (a rebuild for
// new entry labels) compare in a few milliseconds.
bool interestSameShape(const InterestGraphData& a, const InterestGraphData& b) {
    if (a.nodes.size() != b.nodes.size())
        return false;
    for (qsizetype i = 0; i < a.nodes.size(); ++i) {
        const InterestGraphNode& x = a.nodes[i];
        const InterestGraphNode& y = b.nodes[i];
        if (x.count != y.count || x.daysSinceLastUse != y.daysSinceLastUse || x.usedToday != y.usedToday ||
            x.community != y.community || x.colorIndex != y.colorIndex || x.tag != y.tag ||
            x.neighbours.size() != y.neighbours.size())
            return false;
        for (qsizetype k = 0; k < x.neighbours.size(); ++k) {
            if (x.neighbours[k].shared != y.neighbours[k].shared || x.neighbours[k].tag != y.neighbours[k].tag)
                return false;
        }
    }
    return true;
}
} // namespace

InterestGraphCanvas::InterestGraphCanvas(OpenNode open, QWidget* parent)
    : GraphCanvas(parent), m_open(std::move(open)) {
    setObjectName(QStringLiteral("interestGraphCanvas"));
    // Forward and back over 1,800 ms each, without end.
    m_pulseAnimation.setStartValue(0.0);
    m_pulseAnimation.setKeyValueAt(0.5, 1.0);
    m_pulseAnimation.setEndValue(0.0);
    m_pulseAnimation.setDuration(2 * kPulseMs);
    m_pulseAnimation.setLoopCount(-1);
    connect(&m_pulseAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_pulse = v.toDouble();
        repaintGlows();
    });
    connect(this, &GraphCanvas::pictureReady, this, [this] {
        onPictureReady();
        makeWantedSprites();
    });
    m_glowPainter.sprites().setDeferred(true);
}

InterestGraphCanvas::~InterestGraphCanvas() {
    m_pulseAnimation.stop();
    if (m_layoutCancel)
        m_layoutCancel->store(true, std::memory_order_relaxed);
    // Its painters draw into images only; still, no drawing outlives the
    // canvas (nor the application after it).
    m_spriteJob.waitForFinished();
}

QSet<QString> InterestGraphCanvas::connectedTags(const QString& tag) const {
    QSet<QString> set{tag};
    if (!m_graph)
        return set;
    for (const InterestGraphNode& n : m_graph->nodes) {
        if (n.tag != tag)
            continue;
        for (const InterestNeighbour& nb : n.neighbours)
            set.insert(nb.tag);
        break;
    }
    return set;
}

void InterestGraphCanvas::setGraph(InterestGraphPtr graph, GraphCanvasInputs inputs) {
    const bool replaced = graph && graph != m_graph;
    bool sameShape = false;
    if (replaced) {
        // A graph of the same shape keeps the signature; any other gets a
        // new one (the canvas only compares signatures).
        const bool same = m_graph && interestSameShape(*m_graph, *graph);
        if (!same)
            m_signature = QString::number(graph->nodes.size()) + QChar(u':') + QString::number(++m_shapeSerial);
        sameShape = m_layoutGraph && same && !m_layingOut;
        m_graph = std::move(graph);
    }
    if (inputs.highlighted != m_paintedHighlight || replaced) {
        m_paintedHighlight = inputs.highlighted;
        applyHighlight();
    }
    // The inputs (the transform controller among them) first: a layout made
    // now is fitted through them.
    setInputs(std::move(inputs));
    if (!replaced)
        return;
    if (sameShape) {
        // Same tags, counts, ages and ties: the layout stays; only what the
        // nodes list (entry labels) may be new.
        m_layoutGraph = m_graph;
    } else {
        relayout();
    }
    graphReplaced();
}

void InterestGraphCanvas::applyHighlight() {
    m_painter.setHighlight(m_paintedHighlight,
                           m_paintedHighlight ? connectedTags(*m_paintedHighlight) : QSet<QString>());
    m_scene.reset();
    invalidateRendering();
}

namespace {
// A layout and the painter of its lines, both made off the interface
// thread for a large graph: the painter pairs up hundreds of thousands of
// neighbours.
struct InterestLaidOut {
    InterestGraphPainter painter;
    QSizeF size;
};

InterestLaidOut interestLayOut(const InterestGraphData& graph, const std::atomic<bool>* cancelled = nullptr) {
    InterestGraphLayoutEngine::Shifted shifted =
        InterestGraphLayoutEngine::shiftToPositive(InterestGraphLayoutEngine::compute(graph, cancelled));
    if (cancelled && cancelled->load(std::memory_order_relaxed))
        return {};
    return {InterestGraphPainter(
                std::make_shared<const std::vector<InterestGraphPlacement>>(std::move(shifted.placements))),
            shifted.size};
}
} // namespace

void InterestGraphCanvas::relayout() {
    const quint64 generation = ++m_generation;
    // A layout still running is for a graph replaced since: it stops at its
    // next step rather than hold a worker for seconds.
    if (m_layoutCancel)
        m_layoutCancel->store(true, std::memory_order_relaxed);
    m_layoutCancel.reset();
    InterestGraphPtr graph = m_graph;
    if (graph->nodes.size() <= kWorkerThreshold) {
        InterestLaidOut laidOut = interestLayOut(*graph);
        m_layingOut = false;
        applyLayout(std::move(graph), std::move(laidOut.painter), laidOut.size);
        return;
    }
    // The old picture stays until the worker is done; a newer layout
    // makes this one's result stale.
    m_layingOut = true;
    auto* watcher = new QFutureWatcher<InterestLaidOut>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, graph] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        InterestLaidOut laidOut = watcher->result();
        m_layingOut = false;
        applyLayout(graph, std::move(laidOut.painter), laidOut.size);
    });
    m_layoutCancel = std::make_shared<std::atomic<bool>>(false);
    watcher->setFuture(
        runInBackground([graph, cancelled = m_layoutCancel] { return interestLayOut(*graph, cancelled.get()); }));
}

void InterestGraphCanvas::applyLayout(InterestGraphPtr graph, InterestGraphPainter painter, QSizeF size) {
    m_layoutGraph = std::move(graph);
    m_placements = painter.placements();
    m_contentSize = size;
    m_painter = std::move(painter);
    m_painter.setHighlight(m_paintedHighlight,
                           m_paintedHighlight ? connectedTags(*m_paintedHighlight) : QSet<QString>());
    m_scene.reset();
    // The glows follow once the picture of this layout is shown.
    m_glowPending = true;
    contentReplaced();
    syncPulse();
    Q_EMIT layoutApplied();
}

int InterestGraphCanvas::nodeAtContent(const QPointF& point) const {
    if (!m_placements)
        return -1;
    const std::vector<InterestGraphPlacement>& all = *m_placements;
    for (int i = 0; i < int(all.size()); ++i) {
        const InterestGraphPlacement& p = all[std::size_t(i)];
        const double reach = p.radius + kHitMargin;
        const double dx = point.x() - p.center.x(), dy = point.y() - p.center.y();
        // The edge belongs to the circle.
        if (dx * dx + dy * dy <= reach * reach)
            return i;
    }
    return -1;
}

QString InterestGraphCanvas::nodeKey(int node) const {
    if (!m_placements || node < 0 || node >= int(m_placements->size()))
        return QString();
    return (*m_placements)[std::size_t(node)].node.tag;
}

QList<QPointF> InterestGraphCanvas::boundaryPoints() const {
    QList<QPointF> points;
    if (!m_placements)
        return points;
    points.reserve(qsizetype(m_placements->size()) * 8);
    for (const InterestGraphPlacement& p : *m_placements)
        points << ConvexHull::circleSamples(p.center, p.radius + kBoundaryGrowth);
    return points;
}

void InterestGraphCanvas::openNode(int node) {
    if (!m_layoutGraph || node < 0 || node >= m_layoutGraph->nodes.size() || !m_open)
        return;
    // The node of the latest graph of the same shape: its entry labels are
    // current (private entries locked or not).
    const InterestGraphNode& shown = m_layoutGraph->nodes[node];
    if (m_graph && m_graph != m_layoutGraph) {
        // A new graph is still being laid out: the tag's entries and labels
        // come from it, never from the graph drawn before (whose labels may
        // name private entries that are locked now).
        for (const InterestGraphNode& latest : m_graph->nodes) {
            if (latest.tag == shown.tag) {
                m_open(latest);
                return;
            }
        }
        return;
    }
    m_open(shown);
}

void InterestGraphCanvas::paintContent(QPainter& painter, const QRectF& visible, double deviceScale) {
    // Everything but the glows, cached by the canvas.
    m_painter.paintBase(painter, visible, deviceScale, palette().color(QPalette::Window));
    m_painter.paintTop(painter, visible, deviceScale);
}

void InterestGraphCanvas::paintLive(QPainter& painter, const QRectF& visible, double deviceScale) {
    // The glows go over the picture, around their circles.
    // While a gesture is under way the scale may change on every frame: no
    // new sprites for it.
    m_glowPainter.paintGlow(painter, visible, deviceScale, m_pulse, !isGestureActive());
    if (m_glowPainter.sprites().hasWanted())
        QTimer::singleShot(0, this, [this] { makeWantedSprites(); });
}

GraphCanvasScenePtr InterestGraphCanvas::scene() const {
    if (!m_scene)
        m_scene = std::make_shared<const InterestGraphScene>(m_painter, palette().color(QPalette::Window));
    return m_scene;
}

void InterestGraphCanvas::onPictureReady() {
    if (!m_glowPending || !isPictureCurrent())
        return;
    m_glowPending = false;
    // The sprites fit any layout: a glow's look depends on its radius,
    // colour and pulse step alone.
    InterestGlowSprites sprites = std::move(m_glowPainter.sprites());
    m_glowPainter = m_painter;
    m_glowPainter.sprites() = std::move(sprites);
    update();
}

bool InterestGraphCanvas::areGlowSpritesPending() const {
    return m_glowPainter.sprites().isWaiting();
}

void InterestGraphCanvas::makeWantedSprites() {
    InterestGlowSprites& sprites = m_glowPainter.sprites();
    // One batch at a time, until it is handed over: a batch that is made
    // but whose hand-over is still queued counts as under way.
    if (m_spriteJobOut || !sprites.hasWanted())
        return;
    // The picture first: after a fit the sprites of every glow at the new
    // scale take one background thread for about as long as the picture's
    // bands, which want them all. They follow once the picture and the
    // margin around it are drawn: a batch begun between the two would hold
    // its thread through the next picture, should the view change again
    // meanwhile (the window resized further), and on two cores leave that
    // picture's bands to one. While fingers zoom no picture is drawn, and
    // the glows drawn scaled meanwhile get their sprites at once.
    if (!isPictureSettled() && !isGestureActive())
        return;
    m_spriteJobOut = true;
    auto* watcher = new QFutureWatcher<InterestGlowSprites::Made>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // Handed over, not copied.
        m_glowPainter.sprites().add(m_spriteJob.takeResult());
        m_spriteJob = {};
        m_spriteJobOut = false;
        repaintGlows();
        makeWantedSprites();
    });
    m_spriteJob = runInBackground([batch = sprites.takeWanted()] { return InterestGlowSprites::make(batch); });
    watcher->setFuture(m_spriteJob);
}

void InterestGraphCanvas::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_scene.reset();
    GraphCanvas::changeEvent(event);
}

void InterestGraphCanvas::setPulse(double value) {
    m_pulse = std::clamp(value, 0.0, 1.0);
    repaintGlows();
}

void InterestGraphCanvas::repaintGlows() {
    const InterestPlacements& placements = m_glowPainter.placements();
    if (!isVisible() || !placements)
        return;
    const QTransform t = transform();
    QRegion region;
    for (int i : m_glowPainter.glowing()) {
        const InterestGraphPlacement& p = (*placements)[std::size_t(i)];
        const double reach = InterestGlowSprites::reach(p.radius) + 1;
        const QRect r = t.mapRect(QRectF(p.center.x() - reach, p.center.y() - reach, 2 * reach, 2 * reach))
                            .toAlignedRect()
                            .intersected(rect());
        if (!r.isEmpty())
            region += r;
    }
    if (region.isEmpty())
        return;
    ++m_pulseRepaints;
    // Many small rectangles cost more to clip to than their bounding box.
    if (region.rectCount() > 48)
        update(region.boundingRect());
    else
        update(region);
}

void InterestGraphCanvas::syncPulse() {
    const bool run = isVisible() && !m_painter.glowing().empty();
    if (run && !isPulsing())
        m_pulseAnimation.start();
    else if (!run && isPulsing())
        m_pulseAnimation.stop();
}

void InterestGraphCanvas::showEvent(QShowEvent* event) {
    GraphCanvas::showEvent(event);
    syncPulse();
}

void InterestGraphCanvas::hideEvent(QHideEvent* event) {
    GraphCanvas::hideEvent(event);
    // Another page or representation shows: no frames for nobody.
    m_pulseAnimation.stop();
}

} // namespace velkaris
