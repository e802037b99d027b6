/*
 * Signs the user in to Drive through the platform's GoogleSignIn and hands out API clients that
 * carry an access token. Work on the sign-in starts with a one-time set-up that reads the
 * configuration and passes on a client id; the configuration check comes next, then the token
 * request. signIn remembers the account, signOut forgets it, and both hasUsableSession and
 * driveApi request authorisation with whatever account is remembered at that moment.
 */
#include "features/sync/data/platform_gdrive_auth_service.h"

#include "core/debug/velkaris_log.h"
#include "features/sync/data/gdrive_auth_exception.h"
#include "platform/google_sign_in_exception.h"

namespace velkaris {

PlatformGDriveAuthService::PlatformGDriveAuthService(std::shared_ptr<GoogleSignIn> signIn, ConfigSource config,
                                                     QUrl apiRoot)
    : m_signIn(std::move(signIn)), m_configSource(std::move(config)), m_apiRoot(std::move(apiRoot)) {}

// The flag is set last, so a config source that throws leaves the set-up to be tried again. Once
// it is set, the configuration held here is final, even when it is empty.
void PlatformGDriveAuthService::ensureInitialized() {
    if (m_initialized)
        return;
    m_config = m_configSource ? m_configSource() : std::nullopt;
    if (isConfigured()) {
        const QString clientId = nativeClientId();
        if (!clientId.isEmpty())
            m_signIn->initialize(clientId);
    }
    m_initialized = true;
}

QString PlatformGDriveAuthService::nativeClientId() const {
    if (const std::optional<QString> own = m_signIn->ownClientId(); own && !own->isEmpty())
        return *own;
    return m_config ? m_config->appleClientId() : QString();
}

bool PlatformGDriveAuthService::isConfigured() {
    // Before the set-up, each call asks the source again as long as it has given nothing;
    // afterwards the held result stands.
    if (!m_initialized && !m_config && m_configSource)
        m_config = m_configSource();
    const std::optional<QString> own = m_signIn->ownClientId();
    return (m_config && m_config->isConfigured()) || (own && !own->isEmpty());
}

QCoro::Task<QString> PlatformGDriveAuthService::signIn() {
    ensureInitialized();
    if (!isConfigured())
        throw GDriveAuthException(QStringLiteral("not_configured"));
    // Reached when the configuration counts as configured but holds no Apple client id and the
    // platform has none of its own.
    if (nativeClientId().isEmpty())
        throw GDriveAuthException(QStringLiteral("apple_client_missing"));
    const QStringList scopes{kDriveScope};
    const GoogleAccount account = co_await m_signIn->authenticate(scopes);
    const std::optional<GoogleAuthorization> granted = co_await m_signIn->authorizeScopes(account, scopes, true);
    if (!granted || granted->accessToken.isEmpty())
        throw GoogleSignInException(QStringLiteral("unknown_error"),
                                    QStringLiteral("The sign-in granted no access to Drive"));
    // Stored only after the grant is checked, so a refused or empty grant keeps the earlier
    // account.
    m_account = account;
    co_return account.email;
}

QCoro::Task<> PlatformGDriveAuthService::signOut() {
    m_account.reset();
    if (m_initialized)
        co_await m_signIn->signOut();
}

QCoro::Task<std::optional<GoogleAuthorization>> PlatformGDriveAuthService::silentAuthorization() {
    const QStringList scopes{kDriveScope};
    std::optional<GoogleAuthorization> granted = co_await m_signIn->authorizeScopes(m_account, scopes, false);
    co_return granted;
}

QCoro::Task<bool> PlatformGDriveAuthService::hasUsableSession() {
    ensureInitialized();
    if (!isConfigured())
        co_return false;
    try {
        const std::optional<GoogleAuthorization> granted = co_await silentAuthorization();
        co_return granted.has_value();
    } catch (const std::exception& e) {
        // Unreachable now is not signed out; the caller only asks whether to try.
        VelkarisLog::i(QStringLiteral("GDrive"),
                       QStringLiteral("No silent authorisation: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

QCoro::Task<GDriveApiClient> PlatformGDriveAuthService::driveApi() {
    ensureInitialized();
    if (!isConfigured())
        throw GDriveAuthException(QStringLiteral("not_configured"));
    const std::optional<GoogleAuthorization> granted = co_await silentAuthorization();
    if (!granted)
        throw GDriveAuthException(QStringLiteral("not_signed_in"));
    co_return GDriveApiClient{m_apiRoot, granted->accessToken};
}

} // namespace velkaris
