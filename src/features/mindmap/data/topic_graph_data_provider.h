#pragma once

// The data of the topic graph. The graph itself does not exist yet; the
// provider is here so that topic writes can already tell it to recompute
// (`invalidateTopicViews`), and the graph fills in its value later.

#include "core/di/future_provider.h"

namespace velkaris {

struct TopicGraphData {
    bool operator==(const TopicGraphData&) const = default;
};

inline const FutureProvider<TopicGraphData> topicGraphDataProvider{
    "topicGraphDataProvider", [](Ref&) -> QCoro::Task<TopicGraphData> { co_return TopicGraphData{}; }};

} // namespace velkaris
