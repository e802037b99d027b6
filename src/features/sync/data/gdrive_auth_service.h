#pragma once

// The Google sign-in that Drive sync works under: an interactive sign-in that
// also authorises the Drive file scope and remembers the account, the
// sign-out, and whether Drive can be reached without asking the user.
//
// A build without a Google OAuth configuration holds the stand-in below: its
// sign-in fails with GDriveAuthException "not_configured" and it never has a
// usable session.

#include "core/di/provider_container.h"
#include "features/sync/data/gdrive_api_client.h"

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
};

class UnconfiguredGDriveAuthService : public GDriveAuthService {
public:
    QCoro::Task<QString> signIn() override;
    QCoro::Task<> signOut() override;
    QCoro::Task<bool> hasUsableSession() override;
};

inline const Provider<GDriveAuthService> gdriveAuthServiceProvider{
    "gdriveAuthServiceProvider", [](Ref&) -> std::shared_ptr<GDriveAuthService> {
        return std::make_shared<UnconfiguredGDriveAuthService>();
    }};

} // namespace velkaris
