#pragma once

// The Google sign-in that Drive sync works under: an interactive sign-in that
// also authorises the Drive file scope and remembers the account, the
// sign-out, and whether Drive can be reached without asking the user.
//
// The provider holds PlatformGDriveAuthService; without any client id in the
// OAuth configuration it answers "not_configured". The stand-in below does so
// always.

#include "core/di/provider_container.h"
#include "features/sync/data/gdrive_api_client.h"
#include "platform/google_sign_in.h"

#include <QCoroTask>
#include <QString>

namespace velkaris {

class GDriveAuthService {
public:
    virtual ~GDriveAuthService() = default;

    // The signed-in account's e-mail address. GDriveAuthException
    // "not_configured" or "apple_client_missing" when the configuration is
    // missing or incomplete; failures of the sign-in itself pass on.
    virtual QCoro::Task<QString> signIn() = 0;
    // Forgets the remembered account and signs out where a sign-in was made.
    virtual QCoro::Task<> signOut() = 0;
    // True when a Drive authorisation can be had without any interface.
    virtual QCoro::Task<bool> hasUsableSession() = 0;
    // Whether client identifiers are configured at all.
    virtual bool isConfigured() { return false; }
    // A client for Drive requests under a current authorisation, asked for
    // anew before every transport operation. GDriveAuthException
    // "not_configured", or "not_signed_in" when no authorisation can be had
    // without the user.
    virtual QCoro::Task<GDriveApiClient> driveApi();

    // The service over the platform's Google sign-in, configured from the
    // packaged OAuth configuration.
    static std::shared_ptr<GDriveAuthService> overPlatformSignIn(std::shared_ptr<GoogleSignIn> signIn);
};

class UnconfiguredGDriveAuthService : public GDriveAuthService {
public:
    QCoro::Task<QString> signIn() override;
    QCoro::Task<> signOut() override;
    QCoro::Task<bool> hasUsableSession() override;
};

inline const Provider<GDriveAuthService> gdriveAuthServiceProvider{
    "gdriveAuthServiceProvider", [](Ref& ref) -> std::shared_ptr<GDriveAuthService> {
        return GDriveAuthService::overPlatformSignIn(ref.watch(googleSignInProvider));
    }};

} // namespace velkaris
