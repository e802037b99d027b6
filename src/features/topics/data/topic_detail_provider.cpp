/*
 * Assembles everything the topic screen shows from several repositories. The loader fetches the
 * topic and its tags, turns the live entries into ranking sources, and lets the ranker pick and
 * order them. The ranked ids are then joined back to their rows to fill the entry list, the latest
 * edit and view times, and the candidates for a background picture or link.
 */
#include "features/topics/data/topic_detail_provider.h"

#include "core/di/future_provider.h"
#include "core/entry/entries_repository.h"
#include "core/tags/tag_utils.h"
#include "core/attachments/attachment_storage.h"
#include "features/topics/data/entry_views_repository.h"
#include "features/topics/data/mindboard_providers.h"
#include "features/topics/data/topics_repository.h"
#include "features/topics/domain/topic_activity_builder.h"
#include "features/topics/domain/topic_entry_ranker.h"
#include "shared/utils/clock.h"

#include <algorithm>

namespace velkaris {

namespace topic_detail_provider_detail {

// The providers are all watched before the first suspension and ref is not touched after it. uid
// is taken by value so that the coroutine frame owns it while the loads are awaited.
QCoro::Task<TopicDetailValue> loadTopicDetail(Ref& ref, QString uid) {
    auto topicsRepo = ref.watch(topicsRepositoryProvider);
    auto entriesRepo = ref.watch(entriesRepositoryProvider);
    auto viewsRepo = ref.watch(entryViewsRepositoryProvider);
    auto storage = ref.watch(attachmentStorageProvider);
    auto clock = ref.watch(clockProvider);

    const std::optional<Topic> topic = co_await topicsRepo->getByUid(uid);
    if (!topic || topic->dismissed)
        co_return std::nullopt;
    TopicDetailData data;
    data.topic = *topic;
    for (const TopicMember& member : co_await topicsRepo->getInMembers(uid))
        data.tags.append(member.tag.toUpper());
    // Upper-casing can make two stored tags equal, such as "Qt" and "qt", and can change their
    // order, so duplicates are removed and the list sorted only now.
    data.tags.removeDuplicates();
    std::sort(data.tags.begin(), data.tags.end());
    const QSet<QString> tagSet(data.tags.begin(), data.tags.end());

    const EntryList rows = co_await entriesRepo->getAllEntriesWithTags();
    const auto views = co_await viewsRepo->getAllViews();
    QHash<std::int64_t, EntryWithTags> byId;
    QHash<std::int64_t, TopicSourceEntry> sourceById;
    std::vector<TopicSourceEntry> sources;
    for (const EntryWithTags& row : rows) {
        if (TrashTag::isTrashed(row.tags) || SystemTags::isSystemEntry(row.tags))
            continue;
        TopicSourceEntry source{row.entry.id, row.tags, row.entry.updatedAt, 0, std::nullopt};
        if (const auto view = views.constFind(row.entry.id); view != views.constEnd()) {
            source.viewCount = view->viewCount;
            source.lastViewedAt = view->lastViewedAt;
        }
        // The row and source are indexed by id because the ranker hands back ids; the source is
        // copied into the map before it is moved into the list.
        byId.insert(row.entry.id, row);
        sourceById.insert(row.entry.id, source);
        sources.push_back(std::move(source));
    }

    std::vector<Instant> edited, viewed;
    std::vector<std::int64_t> backgroundIds;
    for (const RankedTopicEntry& ranked : kTopicEntryRanker.rank(sources, tagSet, clock->now())) {
        const auto row = byId.constFind(ranked.entryId);
        const auto source = sourceById.constFind(ranked.entryId);
        if (row == byId.constEnd() || source == sourceById.constEnd())
            continue;
        // Entries keep the ranker's order, and so do the background candidates below. An entry
        // never viewed adds no view time, so viewed can be shorter than edited.
        data.entries.push_back({*row, int(source->viewCount), source->lastViewedAt});
        edited.push_back(row->entry.updatedAt);
        if (source->lastViewedAt)
            viewed.push_back(*source->lastViewedAt);
        // A private entry never lends its picture or link.
        if (!PrivateTag::isPrivate(row->tags))
            backgroundIds.push_back(ranked.entryId);
    }
    data.lastEditedAt = TopicActivityBuilder::latestTimestamp(edited);
    data.lastViewedAt = TopicActivityBuilder::latestTimestamp(viewed);
    const std::optional<QSet<std::int64_t>> attachmentsUnknown;
    // byId still contains private rows; only their absence from backgroundIds keeps them out of
    // the candidates.
    const MindboardBackgroundSource background =
        co_await findMindboardBackgroundSources(entriesRepo, storage, byId, backgroundIds, attachmentsUnknown);
    data.imagePath = background.imagePath;
    data.linkUrl = background.linkUrl;
    co_return data;
}

} // namespace topic_detail_provider_detail

const ProviderFamily<AsyncNotifier<TopicDetailValue>, QString> topicDetailProvider{
    "topicDetailProvider", [](Ref& ref, const QString& uid) {
        // uid is captured by value, since the reference parameter may be gone when the builder
        // runs.
        return FutureProvider<TopicDetailValue>::build(
            ref, [uid](Ref& r) { return topic_detail_provider_detail::loadTopicDetail(r, uid); });
    }};

} // namespace velkaris
