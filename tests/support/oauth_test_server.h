#pragma once

// A small OAuth 2.0 authorisation server on 127.0.0.1 for the sign-in tests:
// "/authorize" answers with a redirect to the client's loopback address
// carrying a code (or error=access_denied when told to refuse), "/token"
// exchanges a code only against the PKCE verifier of its S256 challenge and
// the right client, and renews access tokens for refresh tokens it issued
// and has not revoked. Its ID tokens carry the account's e-mail.
//
// `TestBrowser` plays the system browser: it follows the authorisation
// address to the loopback answer as a browser would.

#include "platform/system_opener.h"
#include "support/local_http_server.h"

#include <QMutex>
#include <QSet>
#include <QString>

#include <map>
#include <memory>

class QNetworkAccessManager;

namespace velkaris::test {

class OAuthTestServer {
public:
    static inline const QString kClientId = QStringLiteral("desktop-client.apps.test");
    static inline const QString kClientSecret = QStringLiteral("desktop-secret");
    static inline const QString kEmail = QStringLiteral("ada@example.test");

    OAuthTestServer();
    quint16 start();
    QString authorizationUrl() const { return m_http.baseUrl() + QStringLiteral("authorize"); }
    QString tokenUrl() const { return m_http.baseUrl() + QStringLiteral("token"); }

    // The access token handed out next (then "access-<n>").
    QString nextAccessToken;
    int expiresInSeconds = 3599;
    bool refuseConsent = false;
    int codesExchanged = 0;
    int refreshes = 0;
    // What the last token request was refused for, if anything.
    QString lastRefusal;
    void revokeAll();

private:
    HttpResponse handle(const HttpRequest& request);
    HttpResponse authorize(const HttpRequest& request);
    HttpResponse token(const HttpRequest& request);
    QString issueAccessToken();

    struct Code {
        QString challenge, redirectUri, clientId;
        bool used = false;
    };
    QMutex m_mutex;
    LocalHttpServer m_http;
    std::map<QString, Code> m_codes;
    QSet<QString> m_refreshTokens;
    int m_counter = 0;
};

class TestBrowser : public SystemOpener {
public:
    TestBrowser();
    ~TestBrowser() override;
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString&) override { return false; }
    // When false, opened addresses are only recorded (the user never comes back).
    bool follow = true;
    QList<QUrl> opened;

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace velkaris::test
