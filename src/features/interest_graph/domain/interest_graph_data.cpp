/*
 * Scales a node's radius linearly with its count inside a range given by the caller, and scans the
 * node list for the count bounds and for a tag's position.
 */
#include "features/interest_graph/domain/interest_graph_data.h"

#include <algorithm>

namespace velkaris {

double InterestGraphNode::radiusFor(int minCount, int maxCount) const {
    // Equal bounds would divide by zero. 60 is the midpoint of 26 to 94: count 3 between 1 and 5
    // gives 26 + 68 * 0.5 = 60.
    if (maxCount <= minCount)
        return 60;
    const double t = std::clamp(double(count - minCount) / double(maxCount - minCount), 0.0, 1.0);
    return 26 + 68 * t;
}

int InterestGraphData::minCount() const {
    if (nodes.isEmpty())
        return 0;
    int m = nodes.front().count;
    for (const InterestGraphNode& n : nodes)
        m = std::min(m, n.count);
    return m;
}

int InterestGraphData::maxCount() const {
    if (nodes.isEmpty())
        return 0;
    int m = nodes.front().count;
    for (const InterestGraphNode& n : nodes)
        m = std::max(m, n.count);
    return m;
}

int InterestGraphData::indexOf(const QString& tag) const {
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes[i].tag == tag)
            return i;
    return -1;
}

} // namespace velkaris
