/*
 * Coordinates derivation runs around one pass that reads, derives, matches and applies. A request
 * enters through run(), which leads a pass at once when idle and otherwise waits on the state of
 * another run; lead() performs the pass and publishes its outcome through a shared RunState.
 * m_queued is checked before m_current, which is what lets later callers join the run already
 * waiting.
 */
#include "features/topics/data/topic_derivation_service.h"

#include "core/tags/tag_utils.h"
#include "core/tasks/completion_signal.h"
#include "features/topics/domain/hybrid_topic_deriver.h"
#include "features/topics/domain/tag_cooccurrence_graph_builder.h"
#include "features/topics/domain/topic_identity_matcher.h"

#include <algorithm>

namespace velkaris {

// Outcome shared by the leader and those who joined it. By the time done completes, either summary
// or error is set, so waiters test error first and then dereference summary.
struct TopicDerivationService::RunState {
    CompletionSignal done;
    std::optional<TopicDerivationSummary> summary;
    std::exception_ptr error;
};

TopicDerivationService::TopicDerivationService(std::shared_ptr<EntriesRepository> entries,
                                               std::shared_ptr<EntryViewsRepository> views,
                                               std::shared_ptr<TopicsRepository> topics)
    : m_entries(std::move(entries)), m_views(std::move(views)), m_topics(std::move(topics)) {}

QCoro::Task<TopicDerivationSummary> TopicDerivationService::run() {
    std::shared_ptr<RunState> state;
    if (m_queued) {
        // A run is already waiting to start after the one in flight: share it.
        state = m_queued;
    } else if (m_current) {
        state = std::make_shared<RunState>();
        m_queued = state;
        // The local copy keeps this state alive, since lead() resets m_current before completing
        // done. Only the signal is awaited, so a failure of the earlier run does not stop this
        // one.
        const std::shared_ptr<RunState> previous = m_current;
        co_await previous->done;
        // Cleared before this run reads anything: a request arriving later must queue a new run,
        // because this one may already have read past its change.
        m_queued.reset();
        auto task = lead(state);
        co_return co_await std::move(task);
    } else {
        state = std::make_shared<RunState>();
        auto task = lead(state);
        co_return co_await std::move(task);
    }
    co_await state->done;
    if (state->error)
        std::rethrow_exception(state->error);
    co_return *state->summary;
}

QCoro::Task<TopicDerivationSummary> TopicDerivationService::lead(std::shared_ptr<RunState> state) {
    m_current = state;
    ++m_runsStarted;
    try {
        auto task = runOnce();
        state->summary = co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    // Outcome and m_current are settled before the signal, so whoever wakes sees both. Signalling
    // after a failure too keeps joined callers from waiting forever.
    if (m_current == state)
        m_current.reset();
    state->done.complete();
    if (state->error)
        std::rethrow_exception(state->error);
    co_return *state->summary;
}

QCoro::Task<TopicDerivationSummary> TopicDerivationService::runOnce() {
    auto entriesTask = m_entries->getAllEntriesWithTags();
    const EntryList rows = co_await std::move(entriesTask);
    auto viewsTask = m_views->getAllViews();
    const QHash<std::int64_t, EntryView> views = co_await std::move(viewsTask);

    std::vector<TopicSourceEntry> sources;
    sources.reserve(rows.size());
    for (const EntryWithTags& row : rows) {
        if (TrashTag::isTrashed(row.tags) || SystemTags::isSystemEntry(row.tags))
            continue;
        // An entry without a view record still counts as a source, with zero views.
        TopicSourceEntry source{row.entry.id, row.tags, row.entry.updatedAt, 0, std::nullopt};
        const auto view = views.constFind(row.entry.id);
        if (view != views.cend()) {
            source.viewCount = view->viewCount;
            source.lastViewedAt = view->lastViewedAt;
        }
        sources.push_back(std::move(source));
    }

    const TagCooccurrenceGraph graph = TagCooccurrenceGraphBuilder::build(sources);
    const std::vector<DerivedTopic> derived = kHybridTopicDeriver.derive(graph);

    auto existingTask = m_topics->loadExistingTopicRefs();
    const std::vector<ExistingTopicRef> existing = co_await std::move(existingTask);
    auto dismissedTask = m_topics->loadDismissedTopicRefs();
    std::vector<ExistingTopicRef> dismissed = co_await std::move(dismissedTask);

    std::vector<TopicMatch> matches = kTopicIdentityMatcher.matchAll(derived, existing);
    // Counted here because the matches are moved away below.
    const int continued = static_cast<int>(
        std::count_if(matches.begin(), matches.end(), [](const TopicMatch& m) { return !m.isNew; }));

    auto applyTask = m_topics->applyMatches(std::move(dismissed), std::move(matches));
    co_await std::move(applyTask);

    auto afterTask = m_topics->loadExistingTopicRefs();
    const std::vector<ExistingTopicRef> after = co_await std::move(afterTask);
    const int derivedCount = static_cast<int>(derived.size());
    // With 10 topics before and 8 after, the difference of -2 becomes 0. Converting the sizes to
    // int first keeps the subtraction from wrapping.
    const int added =
        std::clamp(static_cast<int>(after.size()) - static_cast<int>(existing.size()), 0, derivedCount);
    co_return TopicDerivationSummary{derivedCount, added, continued};
}

} // namespace velkaris
