#pragma once

// Derives topics from the tag co-occurrence graph: clusters of tags that are
// strongly linked to each other, and single-tag topics for well-used tags that
// joined no cluster. Deterministic: the same graph always gives the same
// topics, sorted by name.

#include "features/topics/domain/derived_topic.h"
#include "features/topics/domain/tag_cooccurrence_graph.h"

#include <QSet>

#include <vector>

namespace velkaris {

class HybridTopicDeriver {
public:
    // Two tags are linked only when at least this many entries carry both...
    std::int64_t minEdgeCount = 3;
    // ...and their Jaccard index reaches this.
    double minEdgeStrength = 0.35;
    // A cluster has at least this many tags...
    int minClusterTags = 2;
    // ...whose entries together number at least this many.
    std::int64_t minClusterEntries = 5;
    // A single-tag topic's tag is carried by at least this many entries.
    std::int64_t minSingleTagEntries = 5;
    // A tag on more than this share of the entries is too broad for any topic.
    double broadTagShare = 0.25;
    // A cluster holds at most this share of all distinct tags; a larger
    // component is a chain of loosely related tags, not one subject.
    double maxClusterShare = 0.35;

    std::vector<DerivedTopic> derive(const TagCooccurrenceGraph& graph) const;

    // The tag of the cluster carried by the most entries; the first in text
    // order among equals. `tags` must be in text order.
    static QString nameFor(const QStringList& tags, const TagCooccurrenceGraph& graph);
};

// The one deriver every caller uses.
inline const HybridTopicDeriver kHybridTopicDeriver{};

// The share of b's tags that are also in a; 0 when b is empty.
double containmentOverlap(const QSet<QString>& a, const QSet<QString>& b);

} // namespace velkaris
