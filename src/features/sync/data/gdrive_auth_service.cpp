#include "features/sync/data/gdrive_auth_service.h"

#include "features/sync/data/gdrive_auth_exception.h"

namespace velkaris {

QCoro::Task<GDriveApiClient> GDriveAuthService::driveApi() {
    throw GDriveAuthException(QStringLiteral("not_configured"));
    co_return {};
}

QCoro::Task<QString> UnconfiguredGDriveAuthService::signIn() {
    throw GDriveAuthException(QStringLiteral("not_configured"));
    co_return {};
}

// Nothing was ever remembered or signed in.
QCoro::Task<> UnconfiguredGDriveAuthService::signOut() {
    co_return;
}

QCoro::Task<bool> UnconfiguredGDriveAuthService::hasUsableSession() {
    co_return false;
}

} // namespace velkaris
