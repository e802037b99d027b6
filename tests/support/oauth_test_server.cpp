#include "support/oauth_test_server.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace velkaris::test {

namespace {

HttpResponse oauthError(const QString& error, const QString& description, int status = 400) {
    nlohmann::ordered_json body;
    body["error"] = error.toStdString();
    if (!description.isEmpty())
        body["error_description"] = description.toStdString();
    return HttpResponse::json(QByteArray::fromStdString(body.dump()), status);
}

// Clearing the content type keeps the default JSON type out of a redirect that has no body.
HttpResponse redirectTo(QUrl target) {
    HttpResponse r;
    r.status = 302;
    r.contentType.clear();
    r.headers.append({"Location", target.toEncoded()});
    return r;
}

// PKCE challenges and JWT parts both use this unpadded form.
QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

OAuthTestServer::OAuthTestServer() : m_http([this](const HttpRequest& r) { return handle(r); }) {}

quint16 OAuthTestServer::start() {
    return m_http.start();
}

// Later refreshes fail with invalid_grant. Codes not yet exchanged stay valid and can still bring
// a new refresh token.
void OAuthTestServer::revokeAll() {
    QMutexLocker lock(&m_mutex);
    m_refreshTokens.clear();
}

// Called with m_mutex held. The counter moves on even when a test has set nextAccessToken, which
// is not cleared here and so is handed out again until the test changes it.
QString OAuthTestServer::issueAccessToken() {
    ++m_counter;
    if (!nextAccessToken.isEmpty())
        return nextAccessToken;
    return QStringLiteral("access-%1").arg(m_counter);
}

HttpResponse OAuthTestServer::handle(const HttpRequest& request) {
    // Held for the whole request, so authorize(), token() and what they call must not lock m_mutex
    // again.
    QMutexLocker lock(&m_mutex);
    if (request.path == QLatin1String("/authorize") && request.method == "GET")
        return authorize(request);
    if (request.path == QLatin1String("/token") && request.method == "POST")
        return token(request);
    return oauthError(QStringLiteral("not_found"), QString(), 404);
}

HttpResponse OAuthTestServer::authorize(const HttpRequest& request) {
    // The redirect address and the client are checked first and refused directly, because an error
    // may only be sent to an address that has been accepted. Later errors travel in the redirect.
    const QUrl redirect(request.param(QStringLiteral("redirect_uri")));
    const QString state = request.param(QStringLiteral("state"));
    // Only a loopback address of the client's own computer takes codes here.
    if (!redirect.isValid() || redirect.scheme() != QLatin1String("http") ||
        (redirect.host() != QLatin1String("127.0.0.1") && redirect.host() != QLatin1String("localhost")))
        return oauthError(QStringLiteral("invalid_request"), QStringLiteral("redirect_uri"));
    if (request.param(QStringLiteral("client_id")) != kClientId)
        return oauthError(QStringLiteral("invalid_client"), QStringLiteral("The OAuth client was not found."), 401);
    QUrlQuery answer;
    // The state goes back unchanged with errors as well as codes, so the client can match the
    // answer to its request.
    answer.addQueryItem(QStringLiteral("state"), state);
    // A SHA-256 hash has 32 bytes, which is 43 characters in unpadded base64url, so a shorter
    // challenge cannot be a full one.
    if (request.param(QStringLiteral("response_type")) != QLatin1String("code") ||
        request.param(QStringLiteral("code_challenge_method")) != QLatin1String("S256") ||
        request.param(QStringLiteral("code_challenge")).size() < 43) {
        answer.addQueryItem(QStringLiteral("error"), QStringLiteral("invalid_request"));
    } else if (refuseConsent) {
        answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    } else {
        const QString code = QStringLiteral("code-%1").arg(++m_counter);
        // Kept for token(), which compares the redirect address and the PKCE challenge with what
        // the client sends there.
        m_codes[code] = Code{request.param(QStringLiteral("code_challenge")),
                             request.param(QStringLiteral("redirect_uri")), request.param(QStringLiteral("client_id"))};
        answer.addQueryItem(QStringLiteral("code"), code);
    }
    QUrl target = redirect;
    // Replaces any query the redirect address already had.
    target.setQuery(answer);
    return redirectTo(target);
}

HttpResponse OAuthTestServer::token(const HttpRequest& request) {
    if (!request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        return oauthError(QStringLiteral("invalid_request"), QStringLiteral("form body expected"));
    QString body = QString::fromLatin1(request.body);
    // In a form body "+" means a space, but QUrlQuery leaves it alone. A real plus arrives as
    // "%2B" and is unaffected: "a+b%2Bc" decodes to "a b+c".
    body.replace(QLatin1Char('+'), QStringLiteral("%20"));
    const QUrlQuery form(body);
    const auto field = [&form](const char* key) {
        return form.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    // Also leaves the reason in lastRefusal for the test to read; without a description that is
    // the error code.
    const auto refuse = [this](const QString& error, const QString& description) {
        lastRefusal = description.isEmpty() ? error : description;
        return oauthError(error, description);
    };
    if (field("client_id") != kClientId)
        return refuse(QStringLiteral("invalid_client"), QStringLiteral("The OAuth client was not found."));
    if (field("client_secret").isEmpty())
        return refuse(QStringLiteral("invalid_request"), QStringLiteral("client_secret is missing."));
    if (field("client_secret") != kClientSecret)
        return refuse(QStringLiteral("invalid_client"), QStringLiteral("Unauthorized"));
    nlohmann::ordered_json answer;
    const QString grantType = field("grant_type");
    if (grantType == QLatin1String("authorization_code")) {
        const auto it = m_codes.find(field("code"));
        if (it == m_codes.end() || it->second.used)
            return refuse(QStringLiteral("invalid_grant"), QStringLiteral("Malformed auth code."));
        // Marked before the remaining checks, so an attempt with a wrong redirect address or
        // verifier uses up the code too. The entry stays in the map and a second attempt is
        // refused.
        it->second.used = true;
        // Compared as text, so even a trailing slash makes a difference.
        if (it->second.redirectUri != field("redirect_uri"))
            return refuse(QStringLiteral("invalid_grant"), QStringLiteral("redirect_uri_mismatch"));
        // The S256 rule of PKCE: hashing the verifier must give the challenge sent earlier, which
        // shows that the same client started the flow.
        const QByteArray expected =
            base64Url(QCryptographicHash::hash(field("code_verifier").toLatin1(), QCryptographicHash::Sha256));
        if (field("code_verifier").size() < 43 || QString::fromLatin1(expected) != it->second.challenge)
            return refuse(QStringLiteral("invalid_grant"), QStringLiteral("Invalid code verifier."));
        ++codesExchanged;
        // Codes and tokens share one counter: if it stood at 0, a full flow gives code-1,
        // refresh-2 and access-3, so a number never appears under two kinds.
        const QString refresh = QStringLiteral("refresh-%1").arg(++m_counter);
        m_refreshTokens.insert(refresh);
        nlohmann::ordered_json claims;
        claims["iss"] = "http://127.0.0.1";
        claims["aud"] = kClientId.toStdString();
        claims["email"] = kEmail.toStdString();
        claims["email_verified"] = true;
        // A JWT is header, claims and signature joined by dots; with "alg" set to none the
        // signature is empty and the token ends in a dot.
        const QByteArray idToken = base64Url(R"({"alg":"none"})") + '.' +
                                   base64Url(QByteArray::fromStdString(claims.dump())) + '.';
        answer["access_token"] = issueAccessToken().toStdString();
        answer["expires_in"] = expiresInSeconds;
        answer["refresh_token"] = refresh.toStdString();
        answer["scope"] = "openid email https://www.googleapis.com/auth/drive.file";
        answer["token_type"] = "Bearer";
        answer["id_token"] = idToken.toStdString();
    } else if (grantType == QLatin1String("refresh_token")) {
        // The refresh token stays valid and the answer contains no new one, so the client has to
        // keep the one it has.
        if (!m_refreshTokens.contains(field("refresh_token")))
            return refuse(QStringLiteral("invalid_grant"), QStringLiteral("Token has been expired or revoked."));
        ++refreshes;
        answer["access_token"] = issueAccessToken().toStdString();
        answer["expires_in"] = expiresInSeconds;
        answer["scope"] = "https://www.googleapis.com/auth/drive.file";
        answer["token_type"] = "Bearer";
    } else {
        return refuse(QStringLiteral("unsupported_grant_type"), QString());
    }
    return HttpResponse::json(QByteArray::fromStdString(answer.dump()));
}

TestBrowser::TestBrowser() : m_network(std::make_unique<QNetworkAccessManager>()) {
    // Redirects are not followed automatically, so that openUrl() can read the Location header and
    // make the second request itself.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

TestBrowser::~TestBrowser() = default;

bool TestBrowser::openUrl(const QUrl& url) {
    opened.append(url);
    // The URL is recorded in either case; with follow off a test can inspect it and play the
    // user's part itself.
    if (!follow)
        return true;
    // As a browser would: later, the authorisation page, then where it sends us.
    QTimer::singleShot(0, m_network.get(), [this, url] {
        QNetworkReply* page = m_network->get(QNetworkRequest(url));
        QObject::connect(page, &QNetworkReply::finished, m_network.get(), [this, page] {
            page->deleteLater();
            // Resolving against the page's address lets a relative Location work too.
            const QUrl target = page->url().resolved(QUrl::fromEncoded(page->rawHeader("Location")));
            if (!target.isValid() || target.isEmpty())
                return;
            // This request delivers the code, or the error, to the client's own listener. The
            // content of its reply is ignored.
            QNetworkReply* back = m_network->get(QNetworkRequest(target));
            QObject::connect(back, &QNetworkReply::finished, back, [back] { back->deleteLater(); });
        });
    });
    return true;
}

} // namespace velkaris::test
