#pragma once

// Google sign-in on a desktop without a platform sign-in of its own: the
// OAuth 2.0 authorisation-code flow with PKCE (S256) in the system browser,
// answered on a loopback address of this computer (127.0.0.1, a free port).
// The account's e-mail comes from the ID token of the token answer.
//
// The refresh token and the e-mail address are kept encrypted under the
// device key of the purpose "gdrive" (file "session.enc"); the access token
// only in memory. A silent authorisation uses the access token while it has
// more than a minute left, else refreshes it. A refresh the server refuses
// (the user withdrew the grant) forgets the session: the answer is then
// "no authorisation"; other failures (network) pass to the caller.
//
// While the browser has the sign-in, a small dialog says so; closing it
// cancels the sign-in ("canceled"). The browser step also has a time limit
// (passing it counts as the user cancelling); so has every token request.

#include "platform/google_oauth_client.h"
#include "platform/google_sign_in.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velkaris {

class LoopbackGoogleSignIn : public GoogleSignIn {
public:
    static constexpr std::chrono::minutes kBrowserLimit{5};
    static constexpr std::chrono::seconds kTokenLimit{60};
    static inline const QString kPurpose = QStringLiteral("gdrive");
    static inline const QString kSessionFile = QStringLiteral("session.enc");

    LoopbackGoogleSignIn(GoogleOAuthClient client, std::shared_ptr<KeyStore> keyStore, QString applicationSupport,
                         std::shared_ptr<SystemOpener> opener,
                         std::chrono::milliseconds browserLimit = kBrowserLimit);
    ~LoopbackGoogleSignIn() override;

    std::optional<QString> ownClientId() const override;
    void initialize(const QString& clientId) override;
    QCoro::Task<GoogleAccount> authenticate(QStringList scopeHint) override;
    QCoro::Task<std::optional<GoogleAuthorization>> authorizeScopes(std::optional<GoogleAccount> account,
                                                                    QStringList scopes, bool interactive) override;
    QCoro::Task<> signOut() override;

    // "drive.file" -> "https://www.googleapis.com/auth/drive.file".
    static QString scopeUrl(const QString& shortName);

    struct Session {
        QString email;
        QString refreshToken;
        QString accessToken;
        qint64 expiresAtMs = 0;
    };

private:
    struct Grant;
    QCoro::Task<Grant> runFlow(QStringList scopes, std::optional<QString> refreshToken);
    QCoro::Task<std::optional<Session>> storedSession();
    QCoro::Task<> keep(Session session);

    GoogleOAuthClient m_client;
    std::shared_ptr<KeyStore> m_keyStore;
    QString m_support;
    std::shared_ptr<SystemOpener> m_opener;
    std::chrono::milliseconds m_browserLimit;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::optional<Session> m_session;
    bool m_loaded = false;
};

} // namespace velkaris
