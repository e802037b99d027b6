#pragma once

// The tag graph drawn: every tag a pill at a fixed centre, every edge a
// straight line between two pill centres. Logical pixels, y pointing down.

#include "features/mindmap/domain/tag_graph_data.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <vector>

namespace velkaris {

struct TagGraphNodePlacement {
    TagNode node;
    QPointF center;
    QColor color;
    // 13 to 25 by entry count, or 14 when every tag has the same count.
    double fontSize = 14;
    // Half the pill's size including a 4 px margin on every side.
    QSizeF halfSize;

    QRectF rect() const {
        return {center.x() - halfSize.width(), center.y() - halfSize.height(), 2 * halfSize.width(),
                2 * halfSize.height()};
    }
};

struct TagGraphEdgeLine {
    QPointF from;
    QPointF to;
    QString fromName;
    QString toName;
    // The `from` node's colour, its alpha 0.3 to 0.75 by relative weight.
    QColor color;
    double width = 1.3;
    // The two ends' places in the laid-out nodes, -1 where not known.
    int fromIndex = -1;
    int toIndex = -1;
};

struct TagGraphLaidOut {
    QSizeF size{0, 0};
    QList<TagGraphNodePlacement> nodes;
    QList<TagGraphEdgeLine> edges;
};

// All that crosses to the layout worker: plain numbers.
struct TagGraphPositionArgs {
    int nodeCount = 0;
    std::vector<double> halfWidths;
    std::vector<double> halfHeights;
    std::vector<int> edgeFrom;
    std::vector<int> edgeTo;
    std::vector<int> edgeWeights;
};

} // namespace velkaris
