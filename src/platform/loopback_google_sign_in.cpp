/*
 * Signs the user in to Google through the system browser, with a listener on the loopback address
 * receiving the answer, and hands out access tokens. authorizeScopes goes from cheap to costly: a
 * cached access token, then a refresh, then a browser sign-in through authenticate. Browser
 * sign-ins and refreshes both go through runFlow, which turns the callbacks of the Qt OAuth flow
 * into one awaited Grant. The session is shared state: m_session holds it in memory, and m_loaded
 * says that memory, not the encrypted session file, is the authority. Code that changes the
 * session sets both before it awaits file work, so a read still under way cannot bring back an
 * older session.
 */
#include "platform/loopback_google_sign_in.h"

#include "core/debug/velkaris_log.h"
#include "core/network/network_exceptions.h"
#include "core/security/device_key_storage.h"
#include "core/tasks/completion_signal.h"
#include "core/tasks/off_thread.h"
#include "platform/google_sign_in_exception.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace velkaris {

namespace loopback_sign_in_detail {

const QString kLogTag = QStringLiteral("GDrive");
// An access token with less than this left is refreshed before use.
constexpr qint64 kRefreshMarginMs = 60'000;

// Base64 in the URL alphabet without padding, the form PKCE asks for: 32 bytes become 43
// characters, with no trailing "=".
QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Maps an OAuth error name to the code carried by GoogleSignInException. Names not listed here,
// the empty one included, become "unknown_error"; so does "invalid_grant", which
// networkReplyFinished reports separately through the refused flag.
QString codeForOAuthError(const QString& error) {
    if (error == QLatin1String("access_denied"))
        return QStringLiteral("canceled");
    if (error == QLatin1String("invalid_client") || error == QLatin1String("unauthorized_client"))
        return QStringLiteral("client_configuration_error");
    return QStringLiteral("unknown_error");
}

// The token endpoint's answer as the flow reads it; its failures (with the
// server's own description) go to `onFailure` instead of being dropped.
class TokenReplyHandler : public QOAuthHttpServerReplyHandler {
public:
    using QOAuthHttpServerReplyHandler::QOAuthHttpServerReplyHandler;

    // The failure, and whether the server refused the grant itself.
    std::function<void(std::exception_ptr, bool)> onFailure;

    // Runs for the token request of a new sign-in and for a refresh alike. It ends either in fail
    // or in tokensReceived, from which the flow fills its token fields and goes on to report the
    // grant.
    void networkReplyFinished(QNetworkReply* reply) override {
        // Deferred deletion, because the reply may still be emitting the signal that led here.
        reply->deleteLater();
        const QByteArray body = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Without an HTTP response the attribute is an invalid variant and reads as 0. That is a
        // network failure, not an answer of the server, so it never counts as a refused grant.
        if (status == 0) {
            fail(exceptionForFailedReply(*reply), false);
            return;
        }
        // With exceptions switched off, a malformed body gives a discarded value. It is not an
        // object, so the check below turns it into a failure.
        const nlohmann::ordered_json json = nlohmann::ordered_json::parse(body.begin(), body.end(), nullptr, false);
        QVariantMap tokens;
        if (json.is_object()) {
            // Strings and integers keep their type, so an "expires_in" of 3599 arrives as a
            // number. Anything else is passed on as its JSON text: true becomes "true".
            for (auto it = json.begin(); it != json.end(); ++it) {
                const QString key = QString::fromStdString(it.key());
                if (it->is_string())
                    tokens.insert(key, QString::fromStdString(it->get<std::string>()));
                else if (it->is_number_integer())
                    tokens.insert(key, qlonglong(it->get<std::int64_t>()));
                else
                    tokens.insert(key, QString::fromStdString(it->dump()));
            }
        }
        const QString error = tokens.value(QStringLiteral("error")).toString();
        // Three signs of failure, since each can come alone: an error status, an "error" field
        // under a success status, or a body that is not a JSON object. In the last case the error
        // name is empty and the code becomes "unknown_error".
        if (status >= 400 || !error.isEmpty() || !json.is_object()) {
            const QString description = tokens.value(QStringLiteral("error_description")).toString();
            fail(std::make_exception_ptr(GoogleSignInException(
                     codeForOAuthError(error), description.isEmpty() ? error : description)),
                 error == QLatin1String("invalid_grant"));
            // "invalid_grant" means that the refresh token or code itself is no longer accepted.
            // authorizeScopes drops the stored session on this flag alone, so other errors must
            // not set it.
            return;
        }
        Q_EMIT tokensReceived(tokens);
    }

private:
    void fail(std::exception_ptr error, bool refused) {
        if (onFailure)
            onFailure(std::move(error), refused);
    }
};

// The e-mail claim of an ID token received straight from the token
// endpoint over the connection that asked for it.
QString emailOf(const QString& idToken) {
    // An ID token is "header.payload.signature", and the claims are in the second part. Every way
    // of not finding a text "email" claim gives an empty string, which authenticate treats as a
    // failed sign-in.
    const QStringList parts = idToken.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return {};
    const QByteArray payload = QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding);
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(payload.begin(), payload.end(), nullptr, false);
    if (!json.is_object())
        return {};
    const auto it = json.find("email");
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// While the browser has the sign-in: a small dialog over the application
// that says so and lets the user give up. A browser tab that was closed
// never answers, so without it the sign-in would hold the caller until the
// time limit.
QDialog* waitingDialog() {
    // The parent is the active window, or none when the application has no active one. The dialog
    // is returned unopened so that runFlow can connect to finished first.
    auto* dialog = new QDialog(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("googleSignInWaiting"));
    dialog->setWindowTitle(QCoreApplication::translate("LoopbackGoogleSignIn", "Google sign-in"));
    auto* column = new QVBoxLayout(dialog);
    auto* text = new QLabel(
        QCoreApplication::translate("LoopbackGoogleSignIn",
                                    "Continue the sign-in in your browser. This window closes once Google has "
                                    "answered."),
        dialog);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel =
        buttons->addButton(QCoreApplication::translate("LoopbackGoogleSignIn", "Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("googleSignInCancel"));
    // Cancel ends in QDialog::reject, which emits finished; runFlow listens to that signal, so the
    // button and closing the window take the same path.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog->setMinimumWidth(360);
    return dialog;
}

DeviceKeyStorage storageFor(const std::shared_ptr<KeyStore>& keyStore, const QString& support) {
    // Nothing depends on this key but the session: a lost key only means
    // signing in again.
    return DeviceKeyStorage(keyStore, support, LoopbackGoogleSignIn::kPurpose, {}, {});
}

} // namespace loopback_sign_in_detail

namespace lsd = loopback_sign_in_detail;

// The outcome of one runFlow. With failure set, the token fields mean nothing, and refused tells
// whether the server rejected the grant itself. An expiresAtMs of 0 stands for an unknown expiry,
// and authorizeScopes then uses the token without a time check.
struct LoopbackGoogleSignIn::Grant {
    std::exception_ptr failure;
    bool refused = false;
    QString accessToken;
    QString refreshToken;
    QString idToken;
    qint64 expiresAtMs = 0;
};

std::shared_ptr<GoogleSignIn> GoogleSignIn::forPlatform(std::shared_ptr<KeyStore> keyStore,
                                                        const AppDirectories& directories,
                                                        std::shared_ptr<SystemOpener> opener) {
    return std::make_shared<LoopbackGoogleSignIn>(GoogleOAuthClient::read(GoogleOAuthClient::sourcePath()),
                                                  std::move(keyStore), directories.applicationSupport(),
                                                  std::move(opener));
}

LoopbackGoogleSignIn::LoopbackGoogleSignIn(GoogleOAuthClient client, std::shared_ptr<KeyStore> keyStore,
                                           QString applicationSupport, std::shared_ptr<SystemOpener> opener,
                                           std::chrono::milliseconds browserLimit)
    : m_client(std::move(client)), m_keyStore(std::move(keyStore)), m_support(std::move(applicationSupport)),
      m_opener(std::move(opener)), m_browserLimit(browserLimit),
      m_network(std::make_unique<QNetworkAccessManager>()) {}

LoopbackGoogleSignIn::~LoopbackGoogleSignIn() = default;

// An empty configured id is reported as no id; authenticate refuses to start in the same case.
std::optional<QString> LoopbackGoogleSignIn::ownClientId() const {
    if (m_client.clientId.isEmpty())
        return std::nullopt;
    return m_client.clientId;
}

// The desktop client of the configuration is always the one used here.
void LoopbackGoogleSignIn::initialize(const QString&) {}

// Puts the common prefix of Google's scopes before a short name, so "drive.file" becomes the scope
// URL ending in "/auth/drive.file".
QString LoopbackGoogleSignIn::scopeUrl(const QString& shortName) {
    return QStringLiteral("https://www.googleapis.com/auth/") + shortName;
}

// Runs one round with Google: a refresh when a refresh token is given, otherwise a browser sign-in
// with the waiting dialog. Failures of the round come back in Grant::failure, because they arise
// in Qt callbacks, where a throw would not reach the awaiting caller. Only a listener that cannot
// start throws directly. The arguments are taken by value since the coroutine outlives the call
// expression.
QCoro::Task<LoopbackGoogleSignIn::Grant> LoopbackGoogleSignIn::runFlow(QStringList scopes,
                                                                       std::optional<QString> refreshToken) {
    // Deletion goes through the event loop, so the flow is not destroyed inside a signal it is
    // still emitting.
    std::unique_ptr<QOAuth2AuthorizationCodeFlow, void (*)(QOAuth2AuthorizationCodeFlow*)> flow(
        new QOAuth2AuthorizationCodeFlow(m_network.get()), [](QOAuth2AuthorizationCodeFlow* f) { f->deleteLater(); });
    // Port 0 lets the system pick a free port. The handler is a child of the flow and goes with
    // it. A refresh needs it too, since networkReplyFinished reads the token endpoint's answer.
    auto* handler = new lsd::TokenReplyHandler(QHostAddress::LocalHost, 0, flow.get());
    if (!handler->isListening())
        throw GoogleSignInException(QStringLiteral("unknown_error"),
                                    QStringLiteral("Cannot listen on the loopback address"));
    handler->setCallbackText(QCoreApplication::translate(
        "LoopbackGoogleSignIn", "Velkaris has received the answer of the sign-in. You can close this page."));
    flow->setReplyHandler(handler);
    flow->setAuthorizationUrl(m_client.authorizationUrl);
    flow->setAccessTokenUrl(m_client.tokenUrl);
    flow->setClientIdentifier(m_client.clientId);
    flow->setClientIdentifierSharedKey(m_client.clientSecret);
    // These two scopes make Google include an ID token with the e-mail claim, without which
    // authenticate rejects the sign-in.
    QStringList urls{QStringLiteral("openid"), QStringLiteral("email")};
    for (const QString& scope : scopes)
        urls << scopeUrl(scope);
    flow->setScope(urls.join(QLatin1Char(' ')));

    // PKCE ties the code from the browser to this process: the authorization request carries the
    // hash, and the token request later proves knowledge of the verifier. Eight 32-bit words fill
    // the 32 bytes exactly; change both numbers together.
    QByteArray verifierBytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(verifierBytes.data()), 8);
    const QString verifier = QString::fromLatin1(lsd::base64Url(verifierBytes));
    // The hash is taken over the verifier's 43 characters, not over the 32 raw bytes, because the
    // server hashes the text it receives.
    const QString challenge =
        QString::fromLatin1(lsd::base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)));
    const QString clientId = m_client.clientId;
    // Called by the flow before each request. The parameters are a multi map, so replace is used:
    // insert would leave a second value beside one already there.
    flow->setModifyParametersFunction(
        [verifier, challenge, clientId](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* p) {
            switch (stage) {
            case QAbstractOAuth::Stage::RequestingAuthorization:
                p->replace(QStringLiteral("code_challenge"), challenge);
                p->replace(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
                // A refresh token, also when this account granted access before.
                p->replace(QStringLiteral("access_type"), QStringLiteral("offline"));
                p->replace(QStringLiteral("prompt"), QStringLiteral("consent"));
                break;
            case QAbstractOAuth::Stage::RequestingAccessToken:
                p->replace(QStringLiteral("code_verifier"), verifier);
                break;
            // A refresh involves no redirect, so that parameter is taken out, and the client is
            // named by its id.
            case QAbstractOAuth::Stage::RefreshingAccessToken:
                p->remove(QStringLiteral("redirect_uri"));
                p->replace(QStringLiteral("client_id"), clientId);
                break;
            default:
                break;
            }
        });

    // The callbacks share the grant and the signal, since the flow and its handler can outlive
    // this coroutine until the event loop deletes them. The first callback to complete the signal
    // decides the outcome; each one checks isCompleted first, so a late event cannot overwrite the
    // result.
    auto grant = std::make_shared<Grant>();
    CompletionSignal done;
    handler->onFailure = [grant, done](std::exception_ptr error, bool refused) {
        if (done.isCompleted())
            return;
        grant->failure = std::move(error);
        grant->refused = refused;
        done.complete();
    };
    QOAuth2AuthorizationCodeFlow* raw = flow.get();
    // The values are copied out of the flow here, because the callers get the Grant and never see
    // the flow.
    QObject::connect(raw, &QAbstractOAuth::granted, raw, [raw, grant, done] {
        if (done.isCompleted())
            return;
        grant->accessToken = raw->token();
        grant->refreshToken = raw->refreshToken();
        grant->idToken = raw->extraTokens().value(QStringLiteral("id_token")).toString();
        const QDateTime expiry = raw->expirationAt();
        // An answer without a usable lifetime gives an invalid date, stored as 0 for "unknown".
        grant->expiresAtMs = expiry.isValid() ? expiry.toMSecsSinceEpoch() : 0;
        done.complete();
    });
    // Errors the flow itself reports, such as a consent page the user declined: "access_denied"
    // becomes "canceled". refused stays false here.
    QObject::connect(raw, &QAbstractOAuth2::error, raw,
                     [grant, done](const QString& error, const QString& description, const QUrl&) {
                         if (done.isCompleted())
                             return;
                         grant->failure = std::make_exception_ptr(
                             GoogleSignInException(lsd::codeForOAuthError(error), description));
                         done.complete();
                     });
    const std::shared_ptr<SystemOpener> opener = m_opener;
    // Without a browser no answer can come, so a failed openUrl ends the round at once instead of
    // waiting for the time limit.
    QObject::connect(raw, &QAbstractOAuth::authorizeWithBrowser, raw, [opener, grant, done](const QUrl& url) {
        if (opener->openUrl(url) || done.isCompleted())
            return;
        grant->failure = std::make_exception_ptr(
            GoogleSignInException(QStringLiteral("unknown_error"), QStringLiteral("No browser could be opened")));
        done.complete();
    });
    QTimer limit;
    limit.setSingleShot(true);
    // Also covers a refresh the server does not answer in time. refused stays false then, so
    // authorizeScopes throws and keeps the stored session.
    QObject::connect(&limit, &QTimer::timeout, &limit, [grant, done] {
        if (done.isCompleted())
            return;
        // A browser tab closed without an answer is never seen here: a
        // sign-in the browser did not finish in time is one the user left,
        // as closing a platform's own sign-in sheet would be.
        grant->failure = std::make_exception_ptr(
            GoogleSignInException(QStringLiteral("canceled"), QStringLiteral("No answer from the sign-in in time")));
        done.complete();
    });
    QPointer<QDialog> waiting;
    if (refreshToken) {
        limit.start(std::chrono::duration_cast<std::chrono::milliseconds>(kTokenLimit));
        flow->setRefreshToken(*refreshToken);
        flow->refreshAccessToken();
    } else {
        waiting = lsd::waitingDialog();
        // Connected before open, so no early close is missed. The close call after the await emits
        // finished as well; the isCompleted check keeps that from turning a finished sign-in into
        // a cancelled one.
        QObject::connect(waiting, &QDialog::finished, waiting, [grant, done] {
            if (done.isCompleted())
                return;
            grant->failure = std::make_exception_ptr(
                GoogleSignInException(QStringLiteral("canceled"), QStringLiteral("The sign-in was cancelled")));
            done.complete();
        });
        // open returns at once, unlike exec, so the coroutine goes on to start the browser.
        waiting->open();
        limit.start(m_browserLimit);
        flow->grant();
    }
    // Suspends until one of the callbacks above completes the signal; the event loop has to keep
    // running meanwhile.
    co_await done;
    limit.stop();
    // Closes the loopback port now, as the handler itself lives on until the flow is deleted.
    handler->close();
    // The pointer is null for a refresh, and also when the parent window was destroyed and took
    // the dialog with it.
    if (waiting) {
        waiting->close();
        waiting->deleteLater();
    }
    co_return *grant;
}

// The session from memory, or from the encrypted file on first use. An empty result is remembered
// too, so a missing file is read once; if the read throws, m_loaded stays false and the next call
// tries again.
QCoro::Task<std::optional<LoopbackGoogleSignIn::Session>> LoopbackGoogleSignIn::storedSession() {
    if (m_loaded) {
        // A copy: the task's result is moved to the caller.
        std::optional<Session> kept = m_session;
        co_return kept;
    }
    // Runs on another thread, as the key store may block. It captures copies and not this, so the
    // members stay out of the worker's reach.
    auto reading = [keyStore = m_keyStore, support = m_support]() -> std::optional<Session> {
        DeviceKeyStorage storage = lsd::storageFor(keyStore, support);
        const std::optional<QByteArray> bytes = storage.readEncrypted(kSessionFile);
        if (!bytes)
            return std::nullopt;
        const nlohmann::ordered_json json = nlohmann::ordered_json::parse(bytes->begin(), bytes->end(), nullptr, false);
        // Without a refresh token the file cannot renew anything and counts as no session. The
        // e-mail may be missing.
        if (!json.is_object() || !json.contains("refresh_token") || !json["refresh_token"].is_string())
            return std::nullopt;
        Session session;
        session.refreshToken = QString::fromStdString(json["refresh_token"].get<std::string>());
        if (json.contains("email") && json["email"].is_string())
            session.email = QString::fromStdString(json["email"].get<std::string>());
        // The access token is left empty because the file does not hold one, so the first
        // authorizeScopes after a start goes to the refresh.
        return session;
    };
    std::optional<Session> stored = co_await runOffThread(std::move(reading));
    // A session kept meanwhile (a sign-in during the read) wins.
    if (!m_loaded) {
        m_session = std::move(stored);
        m_loaded = true;
    }
    std::optional<Session> kept = m_session;
    co_return kept;
}

// Makes the session current in memory first and then writes it. If the write throws, the session
// in memory stays in use.
QCoro::Task<> LoopbackGoogleSignIn::keep(Session session) {
    m_session = session;
    m_loaded = true;
    nlohmann::ordered_json json;
    // Only what is needed to renew the session goes to the file; the access token and its expiry
    // stay in memory.
    json["email"] = session.email.toStdString();
    json["refresh_token"] = session.refreshToken.toStdString();
    auto writing = [keyStore = m_keyStore, support = m_support, text = QByteArray::fromStdString(json.dump())] {
        DeviceKeyStorage storage = lsd::storageFor(keyStore, support);
        storage.writeEncrypted(kSessionFile, text);
    };
    co_await runOffThread(std::move(writing));
}

// Starts a new browser sign-in each time, whatever session exists, and replaces that session on
// success.
QCoro::Task<GoogleAccount> LoopbackGoogleSignIn::authenticate(QStringList scopeHint) {
    if (m_client.clientId.isEmpty())
        throw GoogleSignInException(QStringLiteral("client_configuration_error"),
                                    QStringLiteral("No desktop client id is configured"));
    const Grant grant = co_await runFlow(scopeHint, std::nullopt);
    if (grant.failure)
        std::rethrow_exception(grant.failure);
    Session session;
    session.email = lsd::emailOf(grant.idToken);
    session.refreshToken = grant.refreshToken;
    session.accessToken = grant.accessToken;
    session.expiresAtMs = grant.expiresAtMs;
    // Checked before anything is kept, so an incomplete answer leaves the earlier session
    // untouched.
    if (session.email.isEmpty() || session.accessToken.isEmpty())
        throw GoogleSignInException(QStringLiteral("unknown_error"),
                                    QStringLiteral("The sign-in answered without an account"));
    if (session.refreshToken.isEmpty()) {
        // Usable now, but not after a restart.
        VelkarisLog::w(lsd::kLogTag, QStringLiteral("Sign-in answered without a refresh token"));
        m_session = session;
        m_loaded = true;
    } else {
        co_await keep(session);
    }
    VelkarisLog::i(lsd::kLogTag, QStringLiteral("Signed in to Google"));
    co_return GoogleAccount{session.email};
}

// Returns nothing when there is no usable session and interactive is false. Failures other than a
// refused grant are thrown, so a caller can tell a network problem from being signed out.
QCoro::Task<std::optional<GoogleAuthorization>> LoopbackGoogleSignIn::authorizeScopes(std::optional<GoogleAccount> account,
                                                                                      QStringList scopes,
                                                                                      bool interactive) {
    std::optional<Session> session = co_await storedSession();
    // A session of another account is ignored for this call only: the local copy is cleared,
    // m_session is not. A missing account or an empty e-mail accepts whichever session is stored.
    if (session && account && !account->email.isEmpty() && session->email != account->email)
        session.reset();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // With the margin of 60,000 ms, a token with 61,000 ms left is returned as it is, while one
    // with exactly 60,000 ms left is refreshed.
    if (session && !session->accessToken.isEmpty() &&
        (session->expiresAtMs == 0 || session->expiresAtMs - now > lsd::kRefreshMarginMs))
        co_return GoogleAuthorization{session->accessToken};
    if (session && !session->refreshToken.isEmpty()) {
        const Grant grant = co_await runFlow(scopes, session->refreshToken);
        // The refresh token is dead, so the session is dropped and control falls through to the
        // interactive part below; a non-interactive caller gets nothing.
        if (grant.failure && grant.refused) {
            VelkarisLog::w(lsd::kLogTag, QStringLiteral("Google refused the stored grant; signing out"));
            co_await signOut();
        } else if (grant.failure) {
            std::rethrow_exception(grant.failure);
        } else {
            // Starts from the old session, so the e-mail and the refresh token carry over.
            Session renewed = *session;
            renewed.accessToken = grant.accessToken;
            renewed.expiresAtMs = grant.expiresAtMs;
            // Google keeps the refresh token unless it hands out a new one.
            if (!grant.refreshToken.isEmpty() && grant.refreshToken != session->refreshToken) {
                renewed.refreshToken = grant.refreshToken;
                co_await keep(renewed);
            } else {
                // Just the access token and its expiry changed, and the file holds neither, so no
                // write is needed.
                m_session = renewed;
            }
            co_return GoogleAuthorization{renewed.accessToken};
        }
    }
    if (!interactive)
        co_return std::nullopt;
    const GoogleAccount signedIn = co_await authenticate(scopes);
    (void)signedIn;
    // Read from the member because authenticate returns the account without its token. It can be
    // empty if a signOut ran while authenticate was still awaiting the write.
    co_return m_session ? std::optional<GoogleAuthorization>(GoogleAuthorization{m_session->accessToken})
                        : std::nullopt;
}

// Forgets the session in memory before removing the file. m_loaded is set so that storedSession
// answers "none" at once and does not read a file whose removal is still pending. A file that is
// already missing is no error, as QFile::remove then just returns false.
QCoro::Task<> LoopbackGoogleSignIn::signOut() {
    m_session.reset();
    m_loaded = true;
    auto removing = [keyStore = m_keyStore, support = m_support] {
        QFile::remove(lsd::storageFor(keyStore, support).filePath(kSessionFile));
    };
    co_await runOffThread(std::move(removing));
}

} // namespace velkaris
