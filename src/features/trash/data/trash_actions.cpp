/*
 * Restores or permanently deletes an entry as a chain of awaited store calls; no failure is
 * caught, so one stops the remaining steps and reaches the awaiting caller.
 */
#include "features/trash/data/trash_actions.h"

#include "core/attachments/attachment_service.h"

namespace velkaris {

QCoro::Task<> TrashActions::restore(EntriesRepository& entries, std::int64_t id) {
    QCoro::Task<std::optional<EntryRevisionBundle>> reading = entries.getRevisionBundle(id);
    const std::optional<EntryRevisionBundle> bundle = co_await reading;
    // Without a bundle no other revision is known, so the given id is restored.
    if (!bundle) {
        QCoro::Task<> restoring = entries.restoreFromTrash(id);
        co_await restoring;
        co_return;
    }
    const std::int64_t current = bundle->current.entry.id;
    QCoro::Task<> restoringCurrent = entries.restoreFromTrash(current);
    co_await restoringCurrent;
    // An entry that is its own root needs no second call.
    if (current != bundle->rootEntryId) {
        QCoro::Task<> restoringRoot = entries.restoreFromTrash(bundle->rootEntryId);
        co_await restoringRoot;
    }
}

QCoro::Task<> TrashActions::deletePermanently(AttachmentService& attachments, EntriesRepository& entries,
                                              std::int64_t id) {
    QCoro::Task<> files = attachments.deleteAllForEntry(id);
    co_await files;
    QCoro::Task<> rows = entries.deleteEntry(id);
    co_await rows;
}

} // namespace velkaris
