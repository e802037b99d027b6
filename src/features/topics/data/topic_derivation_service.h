#pragma once

// Derives the topics from the collection and writes them back: reads the
// entries (leaving out trashed and system ones) with their view counts, builds
// the tag graph, derives, matches to the stored topics and applies the result,
// which merges duplicates and rewrites the topics sync entry.
//
// Runs never overlap. A run asked for while one is in flight waits for it and
// then runs afresh, so it sees what changed meanwhile; every request that
// arrives during the same in-flight run shares that one following run.

#include "core/di/provider_container.h"
#include "core/entry/entries_repository.h"
#include "features/topics/data/entry_views_repository.h"
#include "features/topics/data/topic_derivation_summary.h"
#include "features/topics/data/topics_repository.h"

#include <QCoroTask>

#include <memory>

namespace velkaris {

class TopicDerivationService {
public:
    TopicDerivationService(std::shared_ptr<EntriesRepository> entries,
                           std::shared_ptr<EntryViewsRepository> views,
                           std::shared_ptr<TopicsRepository> topics);

    QCoro::Task<TopicDerivationSummary> run();

    // Runs started so far (for diagnostics and tests).
    int runsStarted() const { return m_runsStarted; }

private:
    struct RunState;
    QCoro::Task<TopicDerivationSummary> runOnce();
    QCoro::Task<TopicDerivationSummary> lead(std::shared_ptr<RunState> state);

    std::shared_ptr<EntriesRepository> m_entries;
    std::shared_ptr<EntryViewsRepository> m_views;
    std::shared_ptr<TopicsRepository> m_topics;
    std::shared_ptr<RunState> m_current;
    std::shared_ptr<RunState> m_queued;
    int m_runsStarted = 0;
};

inline const Provider<TopicDerivationService> topicDerivationServiceProvider{
    "topicDerivationServiceProvider", [](Ref& ref) {
        return std::make_shared<TopicDerivationService>(ref.watch(entriesRepositoryProvider),
                                                        ref.watch(entryViewsRepositoryProvider),
                                                        ref.watch(topicsRepositoryProvider));
    }};

} // namespace velkaris
