#pragma once

// Builds the tag co-occurrence graph of a set of entries. Reserved tags never
// take part; names are compared upper-cased, so an entry carrying "news" and
// "NEWS" counts once for NEWS.
//
// Pairs are counted by walking each entry's own tags rather than by testing
// every pair of distinct tags: the result is the same, but the work follows
// the tags entries actually carry instead of the square of the catalog.

#include "features/topics/domain/tag_cooccurrence_graph.h"
#include "features/topics/domain/topic_source_entry.h"

#include <vector>

namespace velkaris {

class TagCooccurrenceGraphBuilder {
public:
    static TagCooccurrenceGraph build(const std::vector<TopicSourceEntry>& entries);
};

} // namespace velkaris
