#pragma once

// The topic graph of the home screen's listed entries (the home search
// filter applies) and the visible topics. Recomputed when either changes,
// when a topic write invalidates it (`invalidateTopicViews`), or when a
// repository is replaced; view counts and member rows are read once per
// computation. Private entries never appear, locked or not.

#include "core/di/future_provider.h"
#include "features/topic_graph/domain/topic_graph_data.h"

#include <optional>

namespace velkaris {

extern const FutureProvider<TopicGraphData> topicGraphDataProvider;

namespace topic_graph_provider {
// The entry's label in the graph: the trimmed title, else the trimmed
// content, cut to 48 UTF-16 units plus "…"; "…" when both are blank.
QString label(const std::optional<QString>& title, const QString& content);
inline constexpr int kLabelLength = 48;
} // namespace topic_graph_provider

} // namespace velkaris
