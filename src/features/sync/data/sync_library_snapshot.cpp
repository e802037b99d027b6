/*
 * Awaits the rows and the attachments one after the other, then moves both into a closure that a
 * worker runs to completion. There the fingerprints are computed first, because the catalog is
 * built from them.
 */
#include "features/sync/data/sync_library_snapshot.h"

#include "core/tasks/off_thread.h"

namespace velkaris {

QCoro::Task<std::shared_ptr<const SyncLibrarySnapshot>>
SyncLibrarySnapshot::read(EntriesRepository& entries, std::shared_ptr<SyncLibraryKeep> keep) {
    EntryList rows;
    if (keep)
        rows = co_await entries.getAllEntriesWithTags(keep->rows);
    else
        rows = co_await entries.getAllEntriesWithTags();
    std::vector<Attachment> attachments = co_await entries.listAllAttachments();
    // Hashing ten thousand rows takes longer than a frame: a worker does it.
    std::shared_ptr<EntryFingerprintMemo> memo = keep ? keep->fingerprints : nullptr;
    // The memo is captured as a shared pointer, so it outlives the caller's keep while the worker
    // uses it; without a keep it is null and nothing carries over to a later read.
    auto build = [rows = std::move(rows), attachments = std::move(attachments), memo]() mutable {
        auto snapshot = std::make_shared<SyncLibrarySnapshot>();
        snapshot->rows = std::move(rows);
        snapshot->attachments = groupAttachmentsByEntryId(attachments);
        snapshot->fingerprintsById = canonicalEntryFingerprints(snapshot->rows, snapshot->attachments, memo.get());
        if (memo)
            memo->forgetUnasked();
        snapshot->catalog =
            buildCanonicalEntryCatalog(snapshot->rows, snapshot->attachments, snapshot->fingerprintsById);
        return std::shared_ptr<const SyncLibrarySnapshot>(std::move(snapshot));
    };
    co_return co_await runOffThread(std::move(build));
}

} // namespace velkaris
