#pragma once

// Finds stored topics that describe one subject and merges each group into a
// keeper: members and view counts move over, flags and the best name are
// folded in, the others are deleted. Each group is merged in one transaction,
// so a failure never leaves a group half merged.
//
// Groups that hold a starred topic are merged on their own only during a
// derivation run (derived clusters given); otherwise they are offered to the
// user as suggestions. The service holds no state: callers make a fresh one.

#include "core/database/db_worker.h"
#include "core/database/tables.h"
#include "features/topics/domain/topic_duplicate_rules.h"
#include "features/topics/domain/topic_merge_suggestion.h"

#include <QCoroTask>
#include <QHash>

#include <memory>
#include <optional>
#include <vector>

namespace velkaris {

// What one operation reads before it decides anything.
struct TopicDedupSnapshot {
    QHash<QString, Topic> topicsByUid;
    QHash<QString, QSet<QString>> inTagsByUid;
    std::vector<ExistingTopicRef> refs;
    TopicEntryIds entryIdsByTopic;
    std::vector<TopicDuplicateGroup> groups;
};

class TopicDeduplicationService {
public:
    explicit TopicDeduplicationService(std::shared_ptr<DbWorker> db) : m_db(std::move(db)) {}

    static inline const QString kLogTag = QStringLiteral("Topics");

    // Merges every group it may; returns the number of topics merged away.
    QCoro::Task<int> run(std::vector<QSet<QString>> derivedClusters = {});
    // One suggestion per starred, visible topic that has duplicates.
    QCoro::Task<QHash<QString, TopicMergeSuggestion>> pendingStarredMerges();
    // Merges the suggestion's group into its starred topic, whatever its uid.
    QCoro::Task<int> mergeSuggestion(TopicMergeSuggestion suggestion);

    // The snapshot read synchronously (inside a worker job); none with fewer
    // than two topics.
    static std::optional<TopicDedupSnapshot> readSnapshot(SqlConnection& c,
                                                          const std::vector<QSet<QString>>& derivedClusters);
    // Merges the existing ones of `duplicateUids` into the keeper, in one
    // transaction; returns how many were merged (0 when the keeper is gone).
    static int mergeGroup(SqlConnection& c, const QString& keeperUid, const QStringList& duplicateUids);

    // The log lines, made from the snapshot.
    static QString mergingLine(const TopicDedupSnapshot& snapshot, const TopicDuplicateGroup& group,
                               const QStringList& duplicates);
    static QStringList nearMissLines(const TopicDedupSnapshot& snapshot);

private:
    std::shared_ptr<DbWorker> m_db;
};

} // namespace velkaris
