/*
 * Computes the storage figures as coroutines and hooks them to the home refresh. `totalSize`
 * builds on `databaseSize` and adds the attachment folder; a static registration invalidates the
 * provided figures when the home views are refreshed.
 */
#include "features/home/data/home_storage_providers.h"

#include "core/attachments/attachment_storage.h"
#include "core/database/encrypted_database.h"
#include "core/refresh/view_refresh_registry.h"
#include "core/tasks/off_thread.h"

namespace velkaris::home_storage_detail {

// The lambda takes its own copy of the directories, so the work on the other thread refers to
// nothing in this frame.
QCoro::Task<qint64> databaseSize(AppDirectories directories) {
    auto work = [directories] { return databaseFileSizeBytes(directories); };
    const qint64 size = co_await runOffThread(std::move(work));
    co_return size;
}

QCoro::Task<qint64> totalSize(AppDirectories directories) {
    // Both start before either is awaited.
    QCoro::Task<qint64> database = databaseSize(directories);
    QCoro::Task<qint64> folder = AttachmentStorage::folderSizeBytes(directories.documents());
    const qint64 databaseBytes = co_await std::move(database);
    const qint64 folderBytes = co_await std::move(folder);
    co_return databaseBytes + folderBytes;
}

} // namespace velkaris::home_storage_detail

namespace velkaris {
namespace {
// A home refresh discards the storage figures with the home views.
const ViewRefreshRegistry::Discarding kStorageFiguresRefresh{RefreshedViews::home, [](ProviderContainer& c) {
    // The two sizes are invalidated separately, as neither provider watches the other.
    c.invalidate(databaseFileSizeProvider);
    c.invalidate(totalStorageSizeProvider);
    c.invalidate(entryIdsWithAttachmentsProvider);
}};
} // namespace
} // namespace velkaris
