#pragma once

// The statements over the topic tables, run synchronously on the database
// worker. The repository, the deduplication and the sync entry service wrap
// them into worker jobs and transactions.
//
// Writers never stamp a row that they do not change: a topic or member time
// moves only when its content moves. Another device compares these times to
// decide whose star, dismissal or manual tag wins, so a run that changed
// nothing must not look newer than a decision made elsewhere.

#include "core/database/sql_connection.h"
#include "core/database/tables.h"
#include "features/topics/domain/existing_topic_ref.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace velkaris {

class TopicStore {
public:
    explicit TopicStore(SqlConnection& db) : m_db(db) {}

    static inline const QString kAuto = QStringLiteral("auto");
    static inline const QString kManual = QStringLiteral("manual");
    static inline const QString kIn = QStringLiteral("in");
    static inline const QString kOut = QStringLiteral("out");

    // Reads. Topics and members in storage order unless said otherwise.
    std::vector<Topic> allTopics();
    std::vector<Topic> topicsByDismissed(bool dismissed); // by name
    std::optional<Topic> topicByUid(const QString& uid);
    std::vector<TopicMember> members(const QString& topicUid);
    std::vector<TopicMember> inMembers(const QString& topicUid); // by tag
    std::vector<TopicMember> allMembers();
    // Refs of the topics with the given dismissed flag, in one query.
    std::vector<ExistingTopicRef> refs(bool dismissed);

    // Plain writes.
    void insertTopic(const Topic& topic);
    // A member row with a new random uid; returns that uid.
    QString insertMember(const QString& topicUid, const QString& tag, const QString& source,
                         const QString& state, Instant updatedAt);
    void updateMember(const QString& memberUid, const QString& source, const QString& state,
                      Instant updatedAt);
    void setTopicUpdatedAt(const QString& uid, Instant updatedAt);

    // Derivation's writers. With `write` false they only tell whether they
    // would change anything. Each returns whether it changes (or changed) a row.
    //
    // Auto members follow `tags`: wanted ones "in", the others "out"; tags that
    // the user placed or removed by hand are never touched or added; the
    // topic's time moves only when a member changed.
    bool applyAutoMembership(const QStringList& tags, const QString& topicUid, Instant now,
                             bool write = true);
    // Renames a topic whose name derivation owns, when the name differs.
    bool applySuggestedName(const QString& uid, const QString& name, Instant now, bool write = true);
    // A new topic for `tags`, or, when one with their uid exists, its auto
    // membership brought up to date. Returns whether it changes anything.
    bool createTopic(const QString& name, const QStringList& tags, Instant now, bool write = true);

    // Runs step(0) .. step(count - 1) in one transaction, each step inside its
    // own savepoint: a failing step leaves nothing of itself behind, the
    // steps before it are committed, and the failure passes on. Many small
    // writes then cost one commit instead of one each.
    static void runSteps(SqlConnection& db, size_t count, const std::function<void(size_t)>& step);

    // A random version-4 uid in lower-case text form.
    static QString newMemberUid();

private:
    SqlConnection& m_db;
};

} // namespace velkaris
