#pragma once

// The one store of entries and their tags. Every operation runs as one job of
// the database worker and, when it writes, as one transaction: a retried save
// can never leave a second entry or half a write behind. The store filters
// nothing: trashed, draft, private and system entries are all in its lists.

#include "core/database/database_provider.h"
#include "core/database/db_worker.h"
#include "core/di/provider_container.h"
#include "core/files/app_directories.h"
#include "core/entry/attachment_cleanup_result.h"
#include "core/entry/attachment_dedupe.h"
#include "core/entry/attachment_statements.h"
#include "core/entry/duplicate_candidate_group.h"
#include "core/entry/entry_display_rows_reader.h"
#include "core/entry/entry_store_statements.h"
#include "core/entry/revision_compaction_result.h"
#include "core/entry/proof_record.h"
#include "shared/utils/clock.h"

#include <QCoroTask>
#include <QDir>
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
    // `pictureDigest` reads stored attachment files to tell two pictures of
    // one name apart; without it a picture is only the same as its own file.
    EntriesRepository(std::shared_ptr<DbWorker> db, std::shared_ptr<Clock> clock,
                      AttachmentDedupe::PictureDigest pictureDigest = {});

    DbWorker& database() { return *m_db; }

    // Reads.
    QCoro::Task<std::optional<EntryWithTags>> getEntryWithTags(std::int64_t id);
    QCoro::Task<EntryList> getAllRawEntriesWithTags();
    QCoro::Task<EntryList> getAllEntriesWithTags();
    // The same rows through a reader that keeps them between its reads.
    QCoro::Task<EntryList> getAllEntriesWithTags(std::shared_ptr<EntryDisplayRowsReader> reader);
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

    // ---- Attachment rows (entries_repository_attachments.cpp) ----
    // Deletes one stored file by its relative path (the attachment storage's delete).
    using AttachmentFileDeleter = std::function<QCoro::Task<>(QString relativePath)>;
    using ProgressCallback = std::function<void(int done, int total)>;

    // The row that now represents the attachment: the entry's existing row of
    // the same picture (same name and same stored bytes), its row of the same
    // stored file, or the new row. Only a new row moves the entry's change
    // time on, and only with `moveOn` (a merge keeps the time it brought).
    QCoro::Task<Attachment> insertAttachment(std::int64_t entryId, QString fileName, QString kind, QString mimeType,
                                             QString relativePath, std::int64_t sizeBytes,
                                             AttachmentStatements::EntryTime entryTime =
                                                 AttachmentStatements::EntryTime::moveOn);
    // The entry's oldest picture row with the same logical name, if any; given
    // the relative path of a stored file, only a row of the same picture.
    QCoro::Task<std::optional<Attachment>> findDuplicateImageAttachment(std::int64_t entryId, QString fileName,
                                                                        QString relativePath = QString());
    // The entry's rows without duplicates, oldest first.
    QCoro::Task<std::vector<Attachment>> getAttachments(std::int64_t entryId);
    // Deletes the row (never its file); 0 or 1.
    QCoro::Task<int> deleteAttachmentRow(std::int64_t id);
    QCoro::Task<std::vector<Attachment>> listAllAttachments();
    QCoro::Task<std::vector<Attachment>> listAllImageAttachments();
    // Points every row of the old file at the re-encoded one; returns how many rows changed.
    QCoro::Task<int> updateAllAttachmentFileMetaForRelativePath(QString fileName, QString mimeType,
                                                                QString oldRelativePath, QString newRelativePath,
                                                                std::int64_t sizeBytes);
    QCoro::Task<QSet<QString>> referencedAttachmentRelativePaths();
    QCoro::Task<bool> _isAttachmentPathReferenced(QString relativePath);
    // Removes duplicate rows (same file or same picture on one entry, and the
    // same across one revision family) and deletes each of their files that no
    // remaining row uses. Fills the first three counts of the result.
    QCoro::Task<AttachmentCleanupResult> cleanupDuplicateAttachments(AttachmentFileDeleter deleteFile,
                                                                     ProgressCallback onProgress = {});
    // The cross-revision step of the clean-up: per family, the row on the
    // canonical entry (else the oldest) stays.
    QCoro::Task<CrossRevisionAttachmentCleanup>
    _removeCrossRevisionDuplicateAttachments(AttachmentFileDeleter deleteFile, ProgressCallback onProgress, int total);

    // ---- Revisions of proven entries (entries_repository_revisions.cpp) ----
    QCoro::Task<std::int64_t> resolveRootId(std::int64_t id);
    // The row an editor must change: a revision itself; a root whose latest
    // proof is confirmed goes to its newest revision, forked when it has none.
    QCoro::Task<std::int64_t> resolveEditEntryId(std::int64_t id);
    // A new revision copying the root's texts, tags and attachment rows.
    // Throws std::logic_error "Entry <id> not found" for a missing root.
    QCoro::Task<std::int64_t> forkRevisionFromRoot(std::int64_t rootId);
    QCoro::Task<std::optional<EntryWithTags>> getRevisionOfRoot(std::int64_t rootId);
    QCoro::Task<std::optional<EntryRevisionBundle>> getRevisionBundle(std::int64_t id);
    // Deletes every revision but the newest of each root, and every revision
    // whose root is gone. Yields to the interface every 8 deletions.
    QCoro::Task<RevisionCompactionResult> compactRedundantRevisions(ProgressCallback onProgress = {});
    QCoro::Task<RevisionCompactionPreview> previewRevisionCompaction();

private:
    // After a root changed: marks its proofs stale when the text no longer
    // matches the latest confirmed proof. Runs after the write's commit.
    QCoro::Task<> refreshProofStatus(std::int64_t id);

    std::shared_ptr<DbWorker> m_db;
    std::shared_ptr<Clock> m_clock;
    AttachmentDedupe::PictureDigest m_pictureDigest;
};

inline const Provider<EntriesRepository> entriesRepositoryProvider{
    "entriesRepositoryProvider", [](Ref& ref) {
        // Attachment files live flat in "attachments" of the documents folder.
        const QString attachments = QDir(ref.watch(appDirectoriesProvider)->documents()).filePath(
            QString::fromLatin1(AttachmentDedupe::kAttachmentsFolder));
        return std::make_shared<EntriesRepository>(ref.watch(databaseProvider), ref.watch(clockProvider),
                                                   AttachmentDedupe::storedFileDigest(attachments));
    }};

} // namespace velkaris
