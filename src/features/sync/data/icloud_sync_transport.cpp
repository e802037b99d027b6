#include "features/sync/data/icloud_sync_transport.h"

#include "features/sync/data/document_storage_icloud_sync_transport.h"
#include "features/sync/data/icloud_sync_exception.h"
#include "features/sync/domain/sync_delta.h"

namespace velkaris {

QString ICloudSyncTransport::deviceIdFromFileName(const QString& fileName) {
    return SyncDelta::deviceIdFromFileName(fileName);
}

std::shared_ptr<ICloudSyncTransport>
ICloudSyncTransport::overDocumentStorage(std::shared_ptr<ICloudDocumentStorage> storage, QString temporaryFolder) {
    // Both arguments were taken by value and are moved on, so the new transport receives this
    // function's share of the storage.
    return std::make_shared<DocumentStorageICloudSyncTransport>(std::move(storage), std::move(temporaryFolder));
}

// The stand-in of a program without an iCloud container.

namespace icloud_stand_in_detail {

[[noreturn]] void noContainer() {
    throw ICloudSyncException(QStringLiteral("container_unavailable"));
}

} // namespace icloud_stand_in_detail

// Although unreachable, the co_return turns the body into a coroutine, so the failure reaches the
// caller at its co_await and not at the call. Keep one in each method here.
QCoro::Task<std::vector<SyncIndexFile>> UnavailableICloudSyncTransport::listIndices() {
    icloud_stand_in_detail::noContainer();
    co_return {};
}
QCoro::Task<std::vector<SyncFileMeta>> UnavailableICloudSyncTransport::listDeltas() {
    icloud_stand_in_detail::noContainer();
    co_return {};
}
QCoro::Task<QByteArray> UnavailableICloudSyncTransport::readDelta(QString) {
    icloud_stand_in_detail::noContainer();
    co_return {};
}
QCoro::Task<> UnavailableICloudSyncTransport::writeDelta(QByteArray, SyncFileMeta) {
    icloud_stand_in_detail::noContainer();
    co_return;
}
QCoro::Task<> UnavailableICloudSyncTransport::writeIndex(QByteArray, QString) {
    icloud_stand_in_detail::noContainer();
    co_return;
}
QCoro::Task<> UnavailableICloudSyncTransport::deleteDelta(QString) {
    icloud_stand_in_detail::noContainer();
    co_return;
}
QCoro::Task<> UnavailableICloudSyncTransport::deleteAllSyncFiles() {
    icloud_stand_in_detail::noContainer();
    co_return;
}
// Preparing the directory fails like the reads and writes, so a caller that does this first stops
// here.
QCoro::Task<> UnavailableICloudSyncTransport::ensureSyncDirectory() {
    icloud_stand_in_detail::noContainer();
    co_return;
}

} // namespace velkaris
