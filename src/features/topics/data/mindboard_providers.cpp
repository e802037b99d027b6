#include "features/topics/data/mindboard_providers.h"

#include "features/mindmap/data/topic_graph_data_provider.h"
#include "features/topics/data/topic_deduplication_service.h"

namespace velkaris {

const FutureProvider<TopicMergeSuggestions> topicMergeSuggestionsProvider{
    "topicMergeSuggestionsProvider", [](Ref& ref) -> QCoro::Task<TopicMergeSuggestions> {
        ref.watchState(allTopicsListProvider);
        ref.watchState(dismissedTopicsProvider);
        TopicDeduplicationService service(ref.watch(databaseProvider));
        co_return co_await service.pendingStarredMerges();
    }};

void invalidateTopicViews(ProviderContainer& container) {
    container.invalidate(topicGraphDataProvider);
    container.invalidate(topicMergeSuggestionsProvider);
}

} // namespace velkaris
