#include "features/sync/data/gdrive_sync_transport.h"

#include "features/sync/data/gdrive_auth_exception.h"
#include "features/sync/data/gdrive_rest_sync_transport.h"

namespace velkaris {

std::shared_ptr<GDriveSyncTransport> GDriveSyncTransport::overRestApi(std::shared_ptr<GDriveAuthService> auth) {
    // Only the service is passed on, so the default stall limit of 60 seconds applies.
    return std::make_shared<GDriveRestSyncTransport>(std::move(auth));
}

// The stand-in of a program without a Drive client: nobody is signed in.

namespace gdrive_stand_in_detail {

[[noreturn]] void notSignedIn() {
    throw GDriveAuthException(QStringLiteral("not_signed_in"));
}

} // namespace gdrive_stand_in_detail

// The co_return is never reached, but it makes this function a coroutine: the exception is then
// kept in the task and rethrown where the caller awaits it, not thrown by the call itself. The
// methods below depend on this too.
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
