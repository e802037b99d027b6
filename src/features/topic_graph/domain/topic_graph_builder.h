#pragma once

// Turns the visible topics and the listed entries into the topic graph:
// topics by name (case ignored), each shown when some entry carries one of
// its tags; per topic its 8 best-read entries (most views, then most
// recently viewed, then smallest id); every shown entry linked to every
// shown topic whose tags it carries. Pure.

#include "features/topic_graph/domain/topic_graph_data.h"

#include <vector>

namespace velkaris {

class TopicGraphBuilder {
public:
    static constexpr int kEntriesPerTopic = 8;
    static constexpr int kColors = 8;

    static TopicGraphData build(const std::vector<TopicGraphEntryInput>& entries,
                                const std::vector<TopicGraphTopicInput>& topics);
};

} // namespace velkaris
