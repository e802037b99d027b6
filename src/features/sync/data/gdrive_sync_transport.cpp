// The stand-in of a system without a Drive client: nobody is signed in.

#include "features/sync/data/gdrive_sync_transport.h"

#include "features/sync/data/gdrive_auth_exception.h"

namespace velkaris {

namespace gdrive_stand_in_detail {

[[noreturn]] void notSignedIn() {
    throw GDriveAuthException(QStringLiteral("not_signed_in"));
}

} // namespace gdrive_stand_in_detail

QCoro::Task<std::vector<SyncIndexFile>> UnavailableGDriveSyncTransport::listIndices(QString) {
    gdrive_stand_in_detail::notSignedIn();
    co_return {};
}
QCoro::Task<std::vector<SyncFileMeta>> UnavailableGDriveSyncTransport::listDeltas(QString) {
    gdrive_stand_in_detail::notSignedIn();
    co_return {};
}
QCoro::Task<QByteArray> UnavailableGDriveSyncTransport::readDelta(std::optional<QString>, QString, QString) {
    gdrive_stand_in_detail::notSignedIn();
    co_return {};
}
QCoro::Task<> UnavailableGDriveSyncTransport::writeDelta(QByteArray, QString, SyncFileMeta) {
    gdrive_stand_in_detail::notSignedIn();
    co_return;
}
QCoro::Task<> UnavailableGDriveSyncTransport::writeIndex(QByteArray, QString, QString) {
    gdrive_stand_in_detail::notSignedIn();
    co_return;
}
QCoro::Task<> UnavailableGDriveSyncTransport::deleteDelta(QString, QString) {
    gdrive_stand_in_detail::notSignedIn();
    co_return;
}
QCoro::Task<> UnavailableGDriveSyncTransport::deleteAllSyncFiles(QString) {
    gdrive_stand_in_detail::notSignedIn();
    co_return;
}
QCoro::Task<QString> UnavailableGDriveSyncTransport::ensureSyncFolderId(std::optional<QString>) {
    gdrive_stand_in_detail::notSignedIn();
    co_return {};
}

} // namespace velkaris
