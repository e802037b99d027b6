#pragma once

// The one store of entries and their tags. Every operation runs as one job of
// the database worker and, when it writes, as one transaction: a retried save
// can never leave a second entry or half a write behind. The store filters
// nothing: trashed, draft, private and system entries are all in its lists.

#include "core/database/database_provider.h"
#include "core/database/db_worker.h"
#include "core/di/provider_container.h"
#include "core/entry/duplicate_candidate_group.h"
#include "core/entry/entry_store_statements.h"
#include "shared/utils/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>

#include <functional>
#include <memory>

namespace velkaris {

struct EntriesCleanupResult {
    int entriesScanned = 0;
    int entriesUpdated = 0;
    bool operator==(const EntriesCleanupResult&) const = default;
};

struct AddEntryOptions {
    std::optional<Instant> createdAt;
    QString metadata;
    QString source;
    std::optional<Instant> updatedAt;
};

using EntryList = std::vector<EntryWithTags>;

class EntriesRepository {
public:
    EntriesRepository(std::shared_ptr<DbWorker> db, std::shared_ptr<Clock> clock);

    DbWorker& database() { return *m_db; }

    // Reads.
    QCoro::Task<std::optional<EntryWithTags>> getEntryWithTags(std::int64_t id);
    QCoro::Task<EntryList> getAllRawEntriesWithTags();
    QCoro::Task<EntryList> getAllEntriesWithTags();
    QCoro::Task<QStringList> getAllTagNames();
    QCoro::Task<QHash<std::int64_t, std::int64_t>> entryIdToRootIdMap();
    QCoro::Task<QHash<std::int64_t, std::int64_t>> canonicalEntryIdByRootId();

    // Watched lists of display rows; they re-run once per burst of writes.
    std::shared_ptr<WatchedQuery<EntryList>> watchAllEntriesWithTags();
    std::shared_ptr<WatchedQuery<EntryList>> watchRecentEntriesWithTags();
    std::shared_ptr<WatchedQuery<QSet<std::int64_t>>> watchEntryIdsWithAttachments();

    // Writes.
    QCoro::Task<std::int64_t> addEntry(QString content, QStringList tags, std::optional<QString> title,
                                       AddEntryOptions options = {});
    QCoro::Task<> updateEntry(std::int64_t id, QString content, std::optional<QString> title, QString metadata,
                              QStringList tags, QString source = QString());
    QCoro::Task<> deleteEntry(std::int64_t id);
    QCoro::Task<> moveToTrash(std::int64_t id);
    QCoro::Task<> restoreFromTrash(std::int64_t id);
    QCoro::Task<int> purgeExpiredTrash();
    QCoro::Task<EntriesCleanupResult> cleanupAllEntries(std::function<void(int, int)> onProgress = {});

    // ---- Duplicate review (entries_repository_duplicates.cpp)
    // Groups of display rows that look like one entry: same uuid, then same
    // fingerprint of what the user sees, then same creation second; every
    // entry in one group at most.
    QCoro::Task<std::vector<DuplicateCandidateGroup>> findDuplicateCandidateGroups();
    // Absorbs every listed id other than the survivor into it, in list order:
    // attachment rows and revisions move over, proofs move unless the
    // survivor already holds one of the same content hash, the absorbed row
    // is deleted; then tags left without entries are removed. The whole
    // group is one transaction. Returns the number of entries absorbed.
    QCoro::Task<int> mergeDuplicateGroup(QList<std::int64_t> ids, std::int64_t survivorId);
    // ---- end of duplicate review

    static const TableSet kEntryTables;
    // Everything that loses rows with an entry through the foreign keys.
    static const TableSet kEntryDeleteTables;

private:
    // After a root changed: marks its proofs stale when the text no longer
    // matches the latest confirmed proof. Runs after the write's commit.
    QCoro::Task<> refreshProofStatus(std::int64_t id);

    std::shared_ptr<DbWorker> m_db;
    std::shared_ptr<Clock> m_clock;
};

inline const Provider<EntriesRepository> entriesRepositoryProvider{
    "entriesRepositoryProvider", [](Ref& ref) {
        return std::make_shared<EntriesRepository>(ref.watch(databaseProvider), ref.watch(clockProvider));
    }};

} // namespace velkaris
