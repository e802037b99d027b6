#pragma once

// Lays out the tag graph: pills are measured on the interface thread (the
// text engine lives there) in slices that leave room for frames; positions
// come from a short-lived worker that gets only flat numbers; the result is
// moved to positive coordinates with a 48 px margin.

#include "features/mindmap/domain/tag_graph_laid_out.h"

#include <QCoroTask>

#include <memory>

namespace velkaris {

class TagGraphLayoutEngine {
public:
    // A run whose `wanted` turns false (a newer run replaced it) stops at its
    // next yield with an empty result.
    static QCoro::Task<TagGraphLaidOut> layout(TagGraphData graph, std::shared_ptr<const bool> wanted = {});

    // The steps around the worker, pure.
    static QList<double> fontSizes(const TagGraphData& graph);
    static TagGraphPositionArgs positionArgs(const TagGraphData& graph, const QList<QSizeF>& halfSizes);
    static TagGraphLaidOut assemble(const TagGraphData& graph, const QList<double>& fontSizes,
                                    const QList<QSizeF>& halfSizes, const std::vector<double>& positions);
    static TagGraphLaidOut shift(TagGraphLaidOut laidOut);
    // `assemble` in parts: the placements (with room for every edge line),
    // then the edge lines [from, to) appended; `wmax` is the heaviest edge's
    // weight (at least 1).
    static TagGraphLaidOut assembleNodes(const TagGraphData& graph, const QList<double>& fontSizes,
                                         const QList<QSizeF>& halfSizes, const std::vector<double>& positions);
    static int heaviestEdge(const TagGraphData& graph);
    static void assembleEdges(TagGraphLaidOut& out, const TagGraphData& graph, const std::vector<double>& positions,
                              int wmax, qsizetype from, qsizetype to);

    // The most pills measured between two yields to the interface, and the
    // longest time spent on them: a slice holds the interface no longer
    // than that, also on a busy machine.
    static constexpr int kMeasureSlice = 150;
    static constexpr int kMeasureSliceMs = 3;
    // Edge lines assembled between two looks at the clock (the same limit).
    static constexpr int kEdgeSlice = 256;
    static constexpr double kMargin = 48;
};

} // namespace velkaris
