#pragma once

// The live topic lists of the mind board and the topic screens, the merge
// offers of starred topics, and the one call every topic write ends with.

#include "core/di/async_data_await.h"
#include "core/di/future_provider.h"
#include "core/di/stream_provider.h"
#include "core/entry/entries_repository.h"
#include "core/attachments/attachment_storage.h"
#include "features/topics/data/topics_repository.h"
#include "features/topics/domain/mindboard_background_source.h"
#include "features/topics/domain/mindboard_card.h"
#include "features/topics/domain/mindboard_status_snapshot.h"
#include "features/topics/domain/topic_list_item.h"
#include "features/topics/domain/topic_merge_suggestion.h"
#include "features/topics/domain/topic_source_entry.h"

#include <QHash>

#include <memory>
#include <optional>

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

// The board's cards in display order. Every computation first runs a topic
// derivation, so showing or refreshing the board keeps topics in step with
// the tags.
extern const FutureProvider<std::vector<MindboardCard>> mindboardCardsProvider;

// The activity series of the status strip; follows the cards and the topics.
extern const FutureProvider<MindboardStatusSnapshot> mindboardStatusProvider;

// The rows of the all-topics list: starred first, then by name.
extern const FutureProvider<std::vector<TopicListItem>> topicListItemsProvider;

// One recent view (45 days), one recent opening of the topic (45 days) or two
// recent edits (30 days) make a topic active.
bool _hasRecentActivity(const std::vector<TopicSourceEntry>& entries, std::optional<Instant> lastOpenedAt,
                        Instant now);

// The first existing image attachment of the ranked entries, else the first
// link found in the best ranked entry that has one. A caller that read which
// entries have attachment rows at all passes them, and entries without any
// are not asked for their attachments.
QCoro::Task<MindboardBackgroundSource>
findMindboardBackgroundSources(std::shared_ptr<EntriesRepository> entries,
                               std::shared_ptr<AttachmentStorage> storage,
                               QHash<std::int64_t, EntryWithTags> byId, std::vector<std::int64_t> rankedIds,
                               std::optional<QSet<std::int64_t>> entriesWithAttachments = std::nullopt);

// Recomputes every view of the topics after a write: the board's cards and
// status, the topic list, the topic graph and the merge offers.
void invalidateTopicViews(ProviderContainer& container);

} // namespace velkaris
