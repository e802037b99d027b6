#pragma once

// The live topic lists of the mind board and the topic screens, the merge
// offers of starred topics, and the one call every topic write ends with.

#include "core/di/future_provider.h"
#include "core/di/stream_provider.h"
#include "features/topics/data/topics_repository.h"
#include "features/topics/domain/topic_merge_suggestion.h"

#include <QHash>

#include <vector>

namespace velkaris {

using TopicList = std::vector<Topic>;
using TopicMergeSuggestions = QHash<QString, TopicMergeSuggestion>;

// The visible topics by name, following every write to the topics.
inline const StreamProvider<TopicList> allTopicsListProvider{
    "allTopicsListProvider",
    [](Ref& ref) { return streamOf<TopicList>(ref.watch(topicsRepositoryProvider)->watchVisibleTopics()); }};

// The dismissed topics by name, following every write to the topics.
inline const StreamProvider<TopicList> dismissedTopicsProvider{
    "dismissedTopicsProvider", [](Ref& ref) {
        return streamOf<TopicList>(ref.watch(topicsRepositoryProvider)->watchDismissedTopics());
    }};

// Starred, visible topics that have duplicates, by uid, each with its offer;
// computed again whenever either topic list changes.
extern const FutureProvider<TopicMergeSuggestions> topicMergeSuggestionsProvider;

// Recomputes every view of the topics after a write: the board's cards and
// status, the topic list, the topic graph and the merge offers.
void invalidateTopicViews(ProviderContainer& container);

} // namespace velkaris
