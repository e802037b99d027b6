#pragma once

// The entry phase of a merge: decides, for every incoming entry, which local
// entry it is (same uuid, same fingerprint, same content, the root's revision
// slot) or inserts it, and records the incoming id -> local id map that the
// attachment and proof phases follow.
//
// The working state (every local row with its tags, the uuid, fingerprint,
// content and tag indexes) is the local index, brought up to date by `load`;
// a pull hands the same index to the merges of all its files. `load` and
// `applyRange` run on the database worker, the latter inside the caller's
// transaction; the owning coroutine waits for each, so the state is never
// touched from two threads at once. What must happen on the interface thread
// afterwards (log lines, topic payloads) is queued and taken by the owner
// after each batch.

#include "core/database/tables.h"
#include "core/backup/backup_bundle.h"
#include "features/sync/data/sync_merge_local_index.h"
#include "features/sync/domain/merge_policy.h"
#include "features/sync/domain/merge_tag_links.h"
#include "features/topics/domain/topics_sync_payload.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velkaris {

class SqlConnection;

class SyncMergeEntryPhase {
public:
    SyncMergeEntryPhase(std::shared_ptr<const BackupBundle> bundle, MergePolicy policy,
                        std::shared_ptr<SyncMergeLocalIndex> local,
                        MergeTagLinks tagLinks = MergeTagLinks::complete);

    // The bundle's entries in merge order: roots before revisions; each group
    // by ascending updatedAt, then ascending incoming id.
    int size() const { return int(m_order.size()); }

    // Brings the local index up to date and computes the incoming fingerprints.
    void load(SqlConnection& c);
    // Decides and writes the entries [from, to) of the merge order.
    void applyRange(SqlConnection& c, int from, int to);

    const QHash<std::int64_t, std::int64_t>& idMap() const { return m_idMap; }
    int imported() const { return m_imported; }
    int duplicates() const { return m_duplicates; }

    // Queued by the last ranges, in order; taking empties the queue.
    std::vector<QString> takeDebugLines() { return std::exchange(m_debugLines, {}); }
    std::vector<TopicsSyncPayload> takeTopicPayloads() { return std::exchange(m_topicPayloads, {}); }

    // The texts two entries are compared by when looking for the same content:
    // title (absent differs from empty), content, metadata, source and the
    // tags normalised and sorted. Each part carries its length, so no text can
    // pass for another.
    static QString contentKey(const std::optional<QString>& title, const QString& content,
                              const QString& metadata, const QString& source, const QStringList& tags);

private:
    using LocalRow = SyncMergeLocalIndex::Row;
    void decide(SqlConnection& c, const BackupEntry& incoming);
    bool isSameContent(const LocalRow& local, const BackupEntry& incoming, const QStringList& tags) const;
    std::optional<std::int64_t> findContentDuplicate(const BackupEntry& incoming, const QStringList& tags,
                                                     std::optional<std::int64_t> root) const;
    void unifyUuid(SqlConnection& c, std::int64_t localId, const QString& incomingUuid);
    // With `tags` none the local tags stay as they are.
    void applyUpdate(SqlConnection& c, std::int64_t localId, const BackupEntry& incoming,
                     const std::optional<QStringList>& tags);
    std::int64_t insert(SqlConnection& c, const BackupEntry& incoming, const QStringList& tags,
                        std::optional<std::int64_t> root);
    void relinkTags(SqlConnection& c, std::int64_t localId, const QStringList& tags);
    std::int64_t tagId(SqlConnection& c, const QString& name);
    void remember(const Entry& row, const QStringList& tags) { m_local->remember(row, tags); }
    void queueTopicPayload(const QStringList& tags, const QString& content);

    std::shared_ptr<const BackupBundle> m_bundle;
    MergePolicy m_policy;
    MergeTagLinks m_tagLinks;
    std::vector<const BackupEntry*> m_order;

    // The maps of the local index, by the names the decisions use.
    std::shared_ptr<SyncMergeLocalIndex> m_local;
    QHash<std::int64_t, LocalRow>& m_rows;
    const QHash<QString, std::int64_t>& m_byUuid;
    const QHash<QString, std::int64_t>& m_byFingerprint;
    QHash<QString, std::int64_t>& m_tagIds;
    QHash<QString, std::int64_t>& m_tagIdsUpper;

    QHash<std::int64_t, QString> m_incomingFingerprints;
    QHash<std::int64_t, QStringList> m_incomingTags;
    // Incoming rows whose tags the bundle does not tell (no links in a
    // bundle whose links may be partial): they keep the local tags.
    QSet<std::int64_t> m_tagsUntold;
    QHash<std::int64_t, std::int64_t> m_idMap;

    int m_imported = 0;
    int m_duplicates = 0;
    std::vector<QString> m_debugLines;
    std::vector<TopicsSyncPayload> m_topicPayloads;
};

} // namespace velkaris
