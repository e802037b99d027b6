#pragma once

// Lays out the tag graph: pills are measured on the interface thread (the
// text engine lives there) in slices that leave room for frames; positions
// come from a short-lived worker that gets only flat numbers; the result is
// moved to positive coordinates with a 48 px margin.

#include "features/mindmap/domain/tag_graph_laid_out.h"

#include <QCoroTask>

namespace velkaris {

class TagGraphLayoutEngine {
public:
    static QCoro::Task<TagGraphLaidOut> layout(TagGraphData graph);

    // The steps around the worker, pure.
    static QList<double> fontSizes(const TagGraphData& graph);
    static TagGraphPositionArgs positionArgs(const TagGraphData& graph, const QList<QSizeF>& halfSizes);
    static TagGraphLaidOut assemble(const TagGraphData& graph, const QList<double>& fontSizes,
                                    const QList<QSizeF>& halfSizes, const std::vector<double>& positions);
    static TagGraphLaidOut shift(TagGraphLaidOut laidOut);

    // Pills measured between two yields to the interface.
    static constexpr int kMeasureSlice = 150;
    static constexpr double kMargin = 48;
};

} // namespace velkaris
