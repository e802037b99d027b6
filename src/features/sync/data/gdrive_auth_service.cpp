/*
 * Builds the sign-in service over a platform sign-in, and gives the answers that hold without a
 * configuration: no usable session, and "not_configured" for a sign-in or a Drive client.
 */
#include "features/sync/data/gdrive_auth_service.h"

#include "features/sync/data/gdrive_auth_exception.h"
#include "features/sync/data/gdrive_oauth_config.h"
#include "features/sync/data/platform_gdrive_auth_service.h"

namespace velkaris {

std::shared_ptr<GDriveAuthService> GDriveAuthService::overPlatformSignIn(std::shared_ptr<GoogleSignIn> signIn) {
    // The API root is fetched here, the OAuth configuration only when the lambda is called.
    return std::make_shared<PlatformGDriveAuthService>(
        std::move(signIn), [] { return initGDriveOAuthConfig(); }, initGDriveApiRoot());
}

QCoro::Task<GDriveApiClient> GDriveAuthService::driveApi() {
    throw GDriveAuthException(QStringLiteral("not_configured"));
    // Never reached, but it makes this a coroutine: the exception is kept in the task and surfaces
    // at co_await, not at the call.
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
