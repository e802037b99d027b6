// The stand-in of a system without an iCloud container.

#include "features/sync/data/icloud_sync_transport.h"

#include "features/sync/data/icloud_sync_exception.h"

namespace velkaris {

namespace icloud_stand_in_detail {

[[noreturn]] void noContainer() {
    throw ICloudSyncException(QStringLiteral("container_unavailable"));
}

} // namespace icloud_stand_in_detail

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
QCoro::Task<> UnavailableICloudSyncTransport::ensureSyncDirectory() {
    icloud_stand_in_detail::noContainer();
    co_return;
}

} // namespace velkaris
