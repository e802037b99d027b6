#pragma once

// Google sign-in as the platform offers it: initialise it with a client id,
// authenticate a user interactively, authorise scopes for an account
// (interactively or without showing anything) and sign out. Failures are
// GoogleSignInException.
//
// Scopes are given by their short names ("drive.file").

#include "core/di/provider_container.h"
#include "core/files/app_directories.h"
#include "platform/key_store.h"
#include "platform/system_opener.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace velkaris {

struct GoogleAccount {
    QString email;
};

struct GoogleAuthorization {
    QString accessToken;
};

class GoogleSignIn {
public:
    virtual ~GoogleSignIn() = default;

    // The client id this platform signs in with when it keeps one of its own
    // (the desktop client of the packaged OAuth configuration); none where
    // the caller's client id is the one to use.
    virtual std::optional<QString> ownClientId() const { return std::nullopt; }
    virtual void initialize(const QString& clientId) = 0;
    virtual QCoro::Task<GoogleAccount> authenticate(QStringList scopeHint) = 0;
    // None when no authorisation can be had (silently: without asking the
    // user). Without an account the sign-in's general authorisation is asked.
    virtual QCoro::Task<std::optional<GoogleAuthorization>> authorizeScopes(std::optional<GoogleAccount> account,
                                                                            QStringList scopes,
                                                                            bool interactive) = 0;
    virtual QCoro::Task<> signOut() = 0;

    // The sign-in of this platform.
    static std::shared_ptr<GoogleSignIn> forPlatform(std::shared_ptr<KeyStore> keyStore,
                                                     const AppDirectories& directories,
                                                     std::shared_ptr<SystemOpener> opener);
};

inline const Provider<GoogleSignIn> googleSignInProvider{
    "googleSignInProvider", [](Ref& ref) {
        return GoogleSignIn::forPlatform(ref.watch(keyStoreProvider), *ref.watch(appDirectoriesProvider),
                                         ref.watch(systemOpenerProvider));
    }};

} // namespace velkaris
