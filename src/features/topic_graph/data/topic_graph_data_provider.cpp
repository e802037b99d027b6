/*
 * Computes the topic graph asynchronously from the filtered entries, the visible topics and their
 * stored view counts. The provider body watches its sources and hands them to a coroutine, which
 * waits for the entries and then the topics, reads the views and each topic's members, and turns
 * all of it into plain inputs for TopicGraphBuilder. Private entries and topics without tags are
 * dropped on the way. A registration for the topics refresh discards the finished graph, so that
 * it is computed again.
 */
#include "features/topic_graph/data/topic_graph_data_provider.h"

#include "core/di/async_data_await.h"
#include "core/di/stream_provider.h"
#include "core/refresh/view_refresh_registry.h"
#include "core/tags/tag_utils.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/topic_graph/domain/topic_graph_builder.h"
#include "features/topics/data/entry_views_repository.h"
#include "features/topics/data/topic_views_repository.h"
#include "features/topics/data/topics_repository.h"

namespace velkaris {

namespace topic_graph_provider {

QString label(const std::optional<QString>& title, const QString& content) {
    QString text = title ? title->trimmed() : QString();
    if (text.isEmpty())
        text = content.trimmed();
    if (text.isEmpty())
        return QString(QChar(0x2026));
    // A text of exactly kLabelLength units stays whole; 49 units become 48 and the ellipsis, so a
    // label has at most 49 units.
    if (text.size() > kLabelLength)
        return text.left(kLabelLength) + QChar(0x2026);
    return text;
}

namespace {

using TopicGraphTopicRows = std::vector<Topic>;

const StreamProvider<TopicGraphTopicRows> topicGraphVisibleTopicsProvider{
    "topicGraphVisibleTopicsProvider", [](Ref& ref) {
        return streamOf<TopicGraphTopicRows>(ref.watch(topicsRepositoryProvider)->watchVisibleTopics());
    }};

// The parameters are taken by value because they must outlive the suspensions in the coroutine's
// frame. The shared pointers keep the repositories alive until the end, while the weak ones do not
// hold on to the notifiers.
QCoro::Task<TopicGraphData> computeTopicGraph(std::weak_ptr<AsyncNotifier<EntryList>> rows,
                                              std::weak_ptr<AsyncNotifier<TopicGraphTopicRows>> visible,
                                              std::shared_ptr<TopicsRepository> topicsRepo,
                                              std::shared_ptr<EntryViewsRepository> entryViewsRepo,
                                              std::shared_ptr<TopicViewsRepository> topicViewsRepo) {
    auto waitingRows = awaitAsyncSnapshot<EntryList>(rows);
    // The snapshot owns the list that entries refers to. It must stay in scope, since the list is
    // still read after the later co_awaits, when the notifier may hold a newer one.
    const std::shared_ptr<const EntryList> rowsSnapshot = co_await std::move(waitingRows);
    const EntryList& entries = *rowsSnapshot;
    const TopicGraphTopicRows topics = co_await awaitAsyncData<TopicGraphTopicRows>(visible);
    const QHash<std::int64_t, EntryView> entryViews = co_await entryViewsRepo->getAllViews();
    const QHash<QString, TopicView> topicViews = co_await topicViewsRepo->getAllViews();

    std::vector<TopicGraphTopicInput> topicInputs;
    topicInputs.reserve(topics.size());
    for (const Topic& topic : topics) {
        // One read at a time: the database works on its own connection.
        const std::vector<TopicMember> members = co_await topicsRepo->getInMembers(topic.uid);
        TopicGraphTopicInput input;
        for (const TopicMember& m : members)
            input.tags.insert(m.tag.toUpper());
        // A topic without member tags could match no entry, so it is left out before the builder
        // sees it.
        if (input.tags.isEmpty())
            continue;
        input.uid = topic.uid;
        input.name = topic.name;
        const auto view = topicViews.constFind(topic.uid);
        // A topic without a view row counts as opened 0 times.
        input.openCount = view != topicViews.cend() ? view->openCount : 0;
        topicInputs.push_back(std::move(input));
    }

    std::vector<TopicGraphEntryInput> entryInputs;
    entryInputs.reserve(entries.size());
    for (const EntryWithTags& row : entries) {
        // Dropping private entries here keeps them out of the nodes and also out of the topics'
        // entry counts.
        if (PrivateTag::isPrivate(row.tags))
            continue;
        TopicGraphEntryInput input;
        input.id = row.entry.id;
        input.label = label(row.entry.title, row.entry.content);
        // Tags are upper-cased here as they are for the topics, so "work" and "Work" meet as
        // "WORK".
        for (const QString& tag : row.tags)
            input.tags.insert(tag.toUpper());
        const auto view = entryViews.constFind(row.entry.id);
        if (view != entryViews.cend()) {
            input.viewCount = view->viewCount;
            input.lastViewedAt = view->lastViewedAt;
        }
        entryInputs.push_back(std::move(input));
    }
    co_return TopicGraphBuilder::build(entryInputs, topicInputs);
}

} // namespace

} // namespace topic_graph_provider

// Everything is watched here, before the coroutine starts, and Ref is not passed on; what the
// coroutine reads later from the repositories is therefore not a dependency.
const FutureProvider<TopicGraphData> topicGraphDataProvider{
    "topicGraphDataProvider", [](Ref& ref) -> QCoro::Task<TopicGraphData> {
        auto rows = ref.watchState(homeFilteredEntriesProvider);
        auto visible = ref.watchState(topic_graph_provider::topicGraphVisibleTopicsProvider);
        auto topicsRepo = ref.watch(topicsRepositoryProvider);
        auto entryViewsRepo = ref.watch(entryViewsRepositoryProvider);
        auto topicViewsRepo = ref.watch(topicViewsRepositoryProvider);
        return topic_graph_provider::computeTopicGraph(rows, visible, std::move(topicsRepo),
                                                       std::move(entryViewsRepo), std::move(topicViewsRepo));
    }};

namespace {
// Whatever makes the topic views compute again makes the topic graph do so too.
const ViewRefreshRegistry::Discarding kTopicGraphRefresh{
    RefreshedViews::topics, [](ProviderContainer& c) { c.invalidate(topicGraphDataProvider); }};
} // namespace

} // namespace velkaris
