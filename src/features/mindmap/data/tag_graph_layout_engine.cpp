/*
 * Turns a tag graph into placed pills and edge lines. `layout` drives the run: fontSizes scales
 * the tags by use, the half sizes are looked up or measured, positionArgs flattens the graph for
 * the worker, assembleNodes and assembleEdges join its positions with the tags, and `shift` moves
 * the result to positive coordinates. Lists are matched by node index, so their order must not
 * change between steps. The sizes in tagGraphLastMeasured are shared by successive layouts, and as
 * `layout` suspends, another run may replace them at a yield.
 */
#include "features/mindmap/data/tag_graph_layout_engine.h"

#include "core/tasks/ui_yield.h"
#include "features/mindmap/domain/tag_graph_positions.h"
#include "features/mindmap/domain/tag_pill_metrics.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QHash>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace velkaris {

namespace {
// The half sizes of the graph measured last, by measurement key. The map is
// laid out again after every change of the entries and most pills keep
// their key, but a graph of more pills than the measurement cache holds
// pushes each pill out of that cache before the next layout asks for it
// again, so every layout would measure every pill anew. Interface thread
// only, like the measuring.
QHash<QString, QSizeF>& tagGraphLastMeasured() {
    static QHash<QString, QSizeF> sizes;
    return sizes;
}
} // namespace

// The least used tag gets 13, the most used 25, and the rest lie between by square root: counts 1,
// 4 and 9 give 13, 19 and 25.
QList<double> TagGraphLayoutEngine::fontSizes(const TagGraphData& graph) {
    QList<double> sizes;
    if (graph.nodes.isEmpty())
        return sizes;
    int cmin = graph.nodes.first().count(), cmax = cmin;
    for (const TagNode& node : graph.nodes) {
        cmin = std::min(cmin, node.count());
        cmax = std::max(cmax, node.count());
    }
    sizes.reserve(graph.nodes.size());
    for (const TagNode& node : graph.nodes) {
        // With equal counts the divisor further down would be 0, so every tag gets one fixed size.
        if (cmin == cmax) {
            sizes.push_back(14);
            continue;
        }
        // Square roots keep the few very frequent tags from dwarfing the rest.
        sizes.push_back(13 + 12 * (std::sqrt(double(node.count())) - std::sqrt(double(cmin))) /
                                 (std::sqrt(double(cmax)) - std::sqrt(double(cmin))));
    }
    return sizes;
}

// Entry i of the half widths and heights belongs to node i, and entry k of the three edge arrays
// to edge k. The result holds copies, so the worker needs no access to the graph.
TagGraphPositionArgs TagGraphLayoutEngine::positionArgs(const TagGraphData& graph,
                                                        const QList<QSizeF>& halfSizes) {
    TagGraphPositionArgs args;
    args.nodeCount = int(graph.nodes.size());
    args.halfWidths.reserve(std::size_t(halfSizes.size()));
    args.halfHeights.reserve(std::size_t(halfSizes.size()));
    args.edgeFrom.reserve(std::size_t(graph.edges.size()));
    args.edgeTo.reserve(std::size_t(graph.edges.size()));
    args.edgeWeights.reserve(std::size_t(graph.edges.size()));
    for (const QSizeF& h : halfSizes) {
        args.halfWidths.push_back(h.width());
        args.halfHeights.push_back(h.height());
    }
    for (const TagEdge& e : graph.edges) {
        args.edgeFrom.push_back(e.from);
        args.edgeTo.push_back(e.to);
        args.edgeWeights.push_back(e.weight);
    }
    return args;
}

namespace {
// Positions alternate x and y: node 3 reads elements 6 and 7.
QPointF tagLayoutPositionAt(const std::vector<double>& positions, int i) {
    return QPointF(positions[std::size_t(2 * i)], positions[std::size_t(2 * i + 1)]);
}
} // namespace

// fontSizes and halfSizes need an entry for each node and positions two, as they are indexed
// without a check.
TagGraphLaidOut TagGraphLayoutEngine::assembleNodes(const TagGraphData& graph, const QList<double>& fontSizes,
                                                    const QList<QSizeF>& halfSizes,
                                                    const std::vector<double>& positions) {
    TagGraphLaidOut out;
    out.nodes.reserve(graph.nodes.size());
    for (int i = 0; i < graph.nodes.size(); ++i) {
        const TagNode& node = graph.nodes[i];
        out.nodes.push_back({node, tagLayoutPositionAt(positions, i), graphPaletteColor(node.colorIndex),
                             fontSizes[i], halfSizes[i]});
    }
    out.edges.reserve(graph.edges.size());
    return out;
}

int TagGraphLayoutEngine::heaviestEdge(const TagGraphData& graph) {
    int wmax = 1;
    for (const TagEdge& e : graph.edges)
        wmax = std::max(wmax, e.weight);
    return wmax;
}

// Appends to out.edges, so ranges must be passed in order and without overlap, and out.nodes must
// be filled first because a line takes its colour from the node it starts at.
void TagGraphLayoutEngine::assembleEdges(TagGraphLaidOut& out, const TagGraphData& graph,
                                         const std::vector<double>& positions, int wmax, qsizetype from,
                                         qsizetype to) {
    for (qsizetype k = from; k < to; ++k) {
        const TagEdge& e = graph.edges[k];
        // Weight 1 gives t = 0 and the heaviest edge t = 1. With wmax 5, weight 3 gives t = 0.5,
        // so an alpha of 0.525 and 1.3 + 3.2 * t = 2.9. When wmax is 1 the division would be 0 by
        // 0.
        const double t = wmax == 1 ? 0.0 : double(e.weight - 1) / double(wmax - 1);
        QColor color = out.nodes[e.from].color;
        color.setAlphaF(float(0.3 + 0.45 * t));
        out.edges.push_back({tagLayoutPositionAt(positions, e.from), tagLayoutPositionAt(positions, e.to),
                             graph.nodes[e.from].name, graph.nodes[e.to].name, color, 1.3 + 3.2 * t, e.from,
                             e.to});
    }
}

TagGraphLaidOut TagGraphLayoutEngine::assemble(const TagGraphData& graph, const QList<double>& fontSizes,
                                               const QList<QSizeF>& halfSizes,
                                               const std::vector<double>& positions) {
    TagGraphLaidOut out = assembleNodes(graph, fontSizes, halfSizes, positions);
    assembleEdges(out, graph, positions, heaviestEdge(graph), 0, graph.edges.size());
    return out;
}

// With x from -30 to 70 the width becomes 100 + 96 = 196 and the offset 48 + 30 = 78, so the
// content spans 48 to 148.
TagGraphLaidOut TagGraphLayoutEngine::shift(TagGraphLaidOut laidOut) {
    // Without content the bounds would stay infinite, so the size is the two margins alone, 96 by
    // 96.
    if (laidOut.nodes.isEmpty() && laidOut.edges.isEmpty()) {
        laidOut.size = QSizeF(2 * kMargin, 2 * kMargin);
        return laidOut;
    }
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    auto take = [&](double x0, double y0, double x1, double y1) {
        minX = std::min(minX, x0);
        minY = std::min(minY, y0);
        maxX = std::max(maxX, x1);
        maxY = std::max(maxY, y1);
    };
    for (const auto& p : laidOut.nodes) {
        const QRectF r = p.rect();
        take(r.left(), r.top(), r.right(), r.bottom());
    }
    for (const auto& e : laidOut.edges) {
        take(e.from.x(), e.from.y(), e.from.x(), e.from.y());
        take(e.to.x(), e.to.y(), e.to.x(), e.to.y());
    }
    laidOut.size = QSizeF(maxX - minX + 2 * kMargin, maxY - minY + 2 * kMargin);
    const QPointF offset(kMargin - minX, kMargin - minY);
    for (auto& p : laidOut.nodes)
        p.center += offset;
    // Edge ends are copies of the pill centres, not references, so they need the same offset or
    // the lines would come loose.
    for (auto& e : laidOut.edges) {
        e.from += offset;
        e.to += offset;
    }
    return laidOut;
}

QCoro::Task<TagGraphLaidOut> TagGraphLayoutEngine::layout(TagGraphData graph,
                                                          std::shared_ptr<const bool> wanted) {
    if (graph.nodes.isEmpty())
        co_return TagGraphLaidOut{};
    const QList<double> sizes = fontSizes(graph);
    QList<QSizeF> halfSizes;
    halfSizes.reserve(graph.nodes.size());
    // Holds this graph's keys only, so the sizes of tags that are gone drop out when it replaces
    // the shared hash.
    QHash<QString, QSizeF> measured;
    measured.reserve(graph.nodes.size());
    int measuredInSlice = 0;
    QElapsedTimer slice;
    slice.start();
    for (int i = 0; i < graph.nodes.size(); ++i) {
        const TagNode& node = graph.nodes[i];
        QString key = tag_pill_metrics::cacheKey(node.count(), node.name, sizes[i]);
        // Looked up again after each yield: another layout may have
        // replaced the last graph's sizes meanwhile.
        const QHash<QString, QSizeF>& last = tagGraphLastMeasured();
        auto known = last.constFind(key);
        QSizeF half;
        if (known != last.constEnd()) {
            half = *known;
        } else {
            // Only real measurements count towards the slice; a graph whose sizes are all known
            // passes through without a yield here.
            if (measuredInSlice == kMeasureSlice || slice.hasExpired(kMeasureSliceMs)) {
                // `known` must not be used after this wait, since another run may have replaced
                // the hash it points into.
                co_await yieldToUi(UiYieldPriority::interactive);
                if (wanted && !*wanted)
                    co_return TagGraphLaidOut{};
                measuredInSlice = 0;
                slice.restart();
            }
            half = measureTagPillHalfSize(node.count(), node.name, sizes[i]);
            ++measuredInSlice;
        }
        measured.insert(std::move(key), half);
        halfSizes.push_back(half);
    }
    // Stored only once the loop is complete, so a run stopped while measuring leaves the earlier
    // sizes in place.
    tagGraphLastMeasured() = std::move(measured);
    // The worker's numbers get a slice of their own.
    co_await yieldToUi(UiYieldPriority::interactive);
    if (wanted && !*wanted)
        co_return TagGraphLaidOut{};
    std::vector<double> positions;
    if (graph.nodes.size() == 1) {
        positions = {0.0, 0.0};
    } else {
        // Only the flat numbers cross to the worker. The future is a named
        // local: g++ 12 destroys temporaries of a co_await operand twice.
        QFuture<std::vector<double>> future = QtConcurrent::run(
            [args = positionArgs(graph, halfSizes)] { return computeTagGraphPositions(args); });
        positions = co_await future;
    }
    // The edge lines in slices too: a graph of a thousand tags has tens of
    // thousands of them.
    slice.restart();
    TagGraphLaidOut out = assembleNodes(graph, sizes, halfSizes, positions);
    // Taken over the whole graph, so lines from different slices share one scale.
    const int wmax = heaviestEdge(graph);
    // 600 edges are appended as [0, 256), [256, 512) and [512, 600); there is no yield before the
    // first slice.
    for (qsizetype from = 0; from < graph.edges.size(); from += kEdgeSlice) {
        if (from > 0 && slice.hasExpired(kMeasureSliceMs)) {
            co_await yieldToUi(UiYieldPriority::interactive);
            if (wanted && !*wanted)
                co_return TagGraphLaidOut{};
            slice.restart();
        }
        assembleEdges(out, graph, positions, wmax, from, std::min(from + kEdgeSlice, graph.edges.size()));
    }
    co_return shift(std::move(out));
}

} // namespace velkaris
