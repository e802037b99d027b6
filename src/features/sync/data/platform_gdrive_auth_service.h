#pragma once

// The Google sign-in of Drive sync over the platform's Google sign-in. The
// client id it initialises the sign-in with is the platform's own where it
// keeps one (a desktop client), else the Apple client id of the
// configuration. The account signed in during this process is remembered;
// after a restart the sign-in's general authorisation answers instead.

#include "features/sync/data/gdrive_auth_service.h"
#include "features/sync/data/gdrive_oauth_config.h"
#include "platform/google_sign_in.h"

#include <functional>
#include <memory>
#include <optional>

namespace velkaris {

class PlatformGDriveAuthService : public GDriveAuthService {
public:
    using ConfigSource = std::function<std::optional<GDriveOAuthConfig>()>;
    static inline const QString kDriveScope = QStringLiteral("drive.file");

    PlatformGDriveAuthService(std::shared_ptr<GoogleSignIn> signIn, ConfigSource config, QUrl apiRoot);

    QCoro::Task<QString> signIn() override;
    QCoro::Task<> signOut() override;
    QCoro::Task<bool> hasUsableSession() override;
    bool isConfigured() override;
    QCoro::Task<GDriveApiClient> driveApi() override;

    bool isInitialized() const { return m_initialized; }

private:
    void ensureInitialized();
    QString nativeClientId() const;
    QCoro::Task<std::optional<GoogleAuthorization>> silentAuthorization();

    std::shared_ptr<GoogleSignIn> m_signIn;
    ConfigSource m_configSource;
    QUrl m_apiRoot;
    std::optional<GDriveOAuthConfig> m_config;
    bool m_initialized = false;
    std::optional<GoogleAccount> m_account;
};

} // namespace velkaris
