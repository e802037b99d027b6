#pragma once

// The store of topics and their member tags, with the identity rules that
// keep a topic the same from run to run and device to device.
//
// A topic's uid is made once from the tags it was created with (a name-based
// UUID, so two devices deriving the same tags agree) and never recomputed. A
// derivation result is written without undoing what the user decided: manual
// members are never touched by derivation, names that did not come from
// derivation are kept, and dismissed topics block the derived topics that
// overlap them. Every write is one transaction, and every operation ends by
// refreshing the topics sync entry through `onTopicsChanged`.

#include "core/database/database_provider.h"
#include "core/database/db_worker.h"
#include "core/database/tables.h"
#include "core/di/provider_container.h"
#include "features/topics/data/topics_sync_entry_service.h"
#include "features/topics/domain/existing_topic_ref.h"
#include "features/topics/domain/topic_match.h"
#include "features/topics/domain/topic_merge_suggestion.h"
#include "shared/utils/clock.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velkaris {

class TopicsRepository {
public:
    using ChangeCallback = std::function<QCoro::Task<>()>;

    TopicsRepository(std::shared_ptr<DbWorker> db, std::shared_ptr<Clock> clock,
                     ChangeCallback onTopicsChanged = {});

    DbWorker& database() { return *m_db; }
    void setOnTopicsChanged(ChangeCallback callback) { m_onTopicsChanged = std::move(callback); }

    // The namespace of topic uids, one of the system's fixed identifiers.
    static inline const QString kUidNamespace = QStringLiteral("6f1c9a2e-7b4d-4e91-9c3a-00000000c002");

    // The uid of a topic created from `tags`: the version-5 UUID of the
    // upper-cased names, without repeats, sorted by UTF-16 code units and
    // joined with "|".
    static QString uidForTags(const QStringList& tags);

    // Reads.
    // The topics that are not dismissed (or are), by name; re-run after
    // every write to the topics table.
    std::shared_ptr<WatchedQuery<std::vector<Topic>>> watchVisibleTopics();
    std::shared_ptr<WatchedQuery<std::vector<Topic>>> watchDismissedTopics();
    QCoro::Task<std::optional<Topic>> getByUid(QString uid);
    QCoro::Task<std::vector<Topic>> getAllTopics();
    // Every member row of the topic in storage order.
    QCoro::Task<std::vector<TopicMember>> getMembers(QString topicUid);
    // The rows in state "in", by tag.
    QCoro::Task<std::vector<TopicMember>> getInMembers(QString topicUid);
    QCoro::Task<std::vector<ExistingTopicRef>> loadExistingTopicRefs();
    QCoro::Task<std::vector<ExistingTopicRef>> loadDismissedTopicRefs();

    // Derivation.
    // Writes a derivation result (each match in its own transaction), merges
    // the duplicates it leaves, then notifies. A derived topic holding more
    // than half of a dismissed topic's tags is skipped.
    QCoro::Task<> applyMatches(std::vector<ExistingTopicRef> dismissedRefs, std::vector<TopicMatch> matches);
    QCoro::Task<Topic> createTopic(QString name, QStringList tags);
    QCoro::Task<> applyAutoMembership(QStringList tags, QString topicUid);
    QCoro::Task<> applySuggestedName(QString uid, QString name);

    // The user's operations; each notifies.
    QCoro::Task<> dismiss(QString uid);
    QCoro::Task<> restore(QString uid);
    QCoro::Task<> setStarred(QString uid, bool starred);
    // Adds the normalised, non-reserved tags as manual "in" members; returns
    // them (empty: nothing written, nothing notified).
    QCoro::Task<QStringList> addManualMembers(QStringList tags, QString topicUid);
    // Turns the tag into a manual "out" member, so derivation never adds it
    // back; false when the topic has no such member or it is already out.
    QCoro::Task<bool> removeMemberTag(QString tag, QString topicUid);
    // Merges a confirmed suggestion; notifies only when something merged.
    QCoro::Task<int> mergeStarredSuggestion(TopicMergeSuggestion suggestion);

    // Whether a dismissed topic blocks a derived topic with these tags.
    static bool isBlockedByDismissed(const QStringList& derivedTags,
                                     const std::vector<ExistingTopicRef>& dismissed);

private:
    QCoro::Task<> setFlag(QString uid, QString column, bool value);
    QCoro::Task<> notifyTopicsChanged();

    std::shared_ptr<DbWorker> m_db;
    std::shared_ptr<Clock> m_clock;
    ChangeCallback m_onTopicsChanged;
};

// Every change of the topics refreshes the hidden topics sync entry.
inline const Provider<TopicsRepository> topicsRepositoryProvider{
    "topicsRepositoryProvider", [](Ref& ref) {
        return std::make_shared<TopicsRepository>(
            ref.watch(databaseProvider), ref.watch(clockProvider),
            TopicsSyncEntryService::changeCallback(ref.watch(topicsSyncEntryServiceProvider)));
    }};

} // namespace velkaris
