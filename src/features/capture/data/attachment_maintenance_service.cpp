#include "features/capture/data/attachment_maintenance_service.h"

#include <QDateTime>

namespace velkaris {

AttachmentMaintenanceService::AttachmentMaintenanceService(std::shared_ptr<EntriesRepository> store,
                                                           std::shared_ptr<AttachmentStorage> storage,
                                                           std::shared_ptr<AttachmentImportTracker> imports)
    : m_store(std::move(store)), m_storage(std::move(storage)), m_imports(std::move(imports)) {}

QCoro::Task<AttachmentCleanupResult> AttachmentMaintenanceService::cleanupAll(std::function<void(int, int)> onProgress) {
    // Taken before any row is read: an import running now, or starting later,
    // writes its file after this limit, so the sweep cannot mistake it for an
    // orphan before its row exists.
    const QDateTime keepSince = m_imports->keepModifiedSince(QDateTime::currentDateTimeUtc());

    std::shared_ptr<AttachmentStorage> storage = m_storage;
    std::function<QCoro::Task<>(QString)> deleteFile = [storage](QString relativePath) {
        return storage->deleteFile(std::move(relativePath));
    };
    QCoro::Task<AttachmentCleanupResult> deduplicating =
        m_store->cleanupDuplicateAttachments(std::move(deleteFile), std::move(onProgress));
    AttachmentCleanupResult result = co_await deduplicating;

    QCoro::Task<QSet<QString>> reading = m_store->referencedAttachmentRelativePaths();
    QSet<QString> referenced = co_await reading;
    QCoro::Task<OrphanAttachmentCleanupResult> sweeping =
        m_storage->deleteUnreferencedFiles(std::move(referenced), keepSince);
    const OrphanAttachmentCleanupResult swept = co_await sweeping;
    result.unreferencedFilesDeleted = swept.deletedFiles;
    result.bytesReclaimed = swept.deletedBytes;
    co_return result;
}

} // namespace velkaris
