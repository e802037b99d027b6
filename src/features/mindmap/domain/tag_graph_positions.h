#pragma once

// The position step of the tag map's layout, run on a short-lived worker: a
// force layout per connected component, the components packed in shelves,
// then overlaps removed. Pure; only plain numbers come in and go out.

#include "features/mindmap/domain/tag_graph_data.h"
#include "features/mindmap/domain/tag_graph_laid_out.h"
#include "features/mindmap/domain/tag_pill_separation.h"

#include <vector>

namespace velkaris {

// x0, y0, x1, y1, … in node order.
std::vector<double> computeTagGraphPositions(const TagGraphPositionArgs& args);

namespace tag_graph_positions {

struct ComponentLayout {
    std::vector<int> indices;       // ascending
    std::vector<PillVec> positions; // in the component's own coordinates
};

struct ComponentBounds {
    double width = 80;
    double height = 80;
    PillVec center;
};

std::vector<PillVec> forceLayout(int n, const std::vector<TagEdge>& edges,
                                 const std::vector<PillVec>& halfSizes);
std::vector<std::vector<int>> connectedComponents(int n, const std::vector<TagEdge>& edges);
std::vector<PillVec> forceLayoutSubset(const std::vector<int>& indices, const std::vector<TagEdge>& edges,
                                       const std::vector<PillVec>& halfSizes);
int forceIterations(int m);
std::vector<PillVec> arrangeComponents(const std::vector<ComponentLayout>& layouts, int n,
                                       const std::vector<PillVec>& halfSizes);
ComponentBounds componentBounds(const ComponentLayout& layout, const std::vector<PillVec>& halfSizes);

} // namespace tag_graph_positions

} // namespace velkaris
