#include "core/network/pinned_http_client.h"

#include "core/network/network_exceptions.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

namespace velkaris {

namespace {

// What the pin checks of one pinned request found.
struct PinVerdict {
    bool refused = false;
};

QNetworkRequest networkRequestFor(const HttpRequest& request, bool pinned, std::chrono::milliseconds timeout) {
    QNetworkRequest out(request.url);
    if (timeout.count() > 0) out.setTransferTimeout(int(timeout.count()));
    for (const auto& [name, value] : request.headers) out.setRawHeader(name, value);
    // Redirects come back to the caller instead of being followed, so no
    // request ever reaches a connection that the caller did not ask for.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (pinned) {
        // One plain HTTP/1.1 exchange per pinned connection: the check on the
        // handshake must see every connection this request uses.
        out.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    return out;
}

QNetworkReply* start(QNetworkAccessManager& manager, const QNetworkRequest& request, const HttpRequest& source) {
    return manager.sendCustomRequest(request, source.method, source.body);
}

// Reads a response whole. (No co_await inside a braced initializer: g++ 12
// destroys such temporaries twice.)
QCoro::Task<HttpResponse> readWhole(QCoro::Task<std::unique_ptr<HttpStreamedResponse>> sending) {
    std::unique_ptr<HttpStreamedResponse> response = co_await std::move(sending);
    HttpResponse out;
    out.statusCode = response->statusCode();
    out.headers = response->headers();
    out.body = co_await response->readAll();
    co_return out;
}

} // namespace

PinnedHttpClient::PinnedHttpClient(const QString& allowedHost, const QStringList& pins)
    : m_config(std::make_shared<Config>(Config{allowedHost, pins})),
      m_inner(std::make_unique<QNetworkAccessManager>()) {}

PinnedHttpClient::~PinnedHttpClient() = default;

QString PinnedHttpClient::pinForCertificate(const QByteArray& der) {
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toBase64());
}

bool PinnedHttpClient::Config::admits(const QString& host, const QByteArray& leafDer) const {
    if (host.toLower() != allowedHost.toLower()) return false;
    if (leafDer.isEmpty()) return false;
    return pins.contains(pinForCertificate(leafDer));
}

void PinnedHttpClient::close() {
    if (m_inner) m_inner.release()->deleteLater();
}

QCoro::Task<std::unique_ptr<HttpStreamedResponse>> PinnedHttpClient::send(HttpRequest request) {
    // Everything a request needs is taken now: the task may outlive `this`.
    const std::shared_ptr<const Config> config = m_config;

    if (request.url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0) {
        throw TlsPinningException(QStringLiteral("https_required"));
    }
    if (request.url.host().toLower() != config->allowedHost.toLower()) {
        throw TlsPinningException(QStringLiteral("host_not_allowed:") + request.url.host());
    }

    const bool pinned = !config->pins.isEmpty();
    std::unique_ptr<QNetworkAccessManager> privateConnection;
    QNetworkAccessManager* manager = nullptr;
    if (pinned) {
        // A manager of its own: Qt pools connections per manager and checks
        // certificates only on new connections.
        privateConnection = std::make_unique<QNetworkAccessManager>();
        manager = privateConnection.get();
    } else {
        if (!m_inner) throw HttpClientException(QStringLiteral("Client is already closed"), request.url);
        manager = m_inner.get();
    }

    QPointer<QNetworkReply> reply = start(*manager, networkRequestFor(request, pinned, m_timeout), request);
    auto verdict = std::make_shared<PinVerdict>();

    if (pinned) {
        // The pin decides alone: a certificate the trust store rejects is
        // admitted when it matches a pin, so its trust errors are set aside
        // here, and `encrypted` below refuses whatever does not match.
        QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                         [reply, config, verdict](const QList<QSslError>& errors) {
                             const QSslCertificate leaf = reply->sslConfiguration().peerCertificate();
                             if (config->admits(reply->url().host(), leaf.toDer())) {
                                 reply->ignoreSslErrors(errors);
                             } else {
                                 verdict->refused = true;
                             }
                         });
        QObject::connect(reply, &QNetworkReply::encrypted, reply, [reply, config, verdict] {
            const QSslCertificate leaf = reply->sslConfiguration().peerCertificate();
            if (!config->admits(reply->url().host(), leaf.toDer())) {
                verdict->refused = true;
                // Runs before the request is written: the server receives nothing.
                reply->abort();
            }
        });
    }

    while (reply && !reply->isFinished() &&
           !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        co_await awaitReplyProgress(reply);
    }

    const auto fail = [&](std::exception_ptr error) -> std::exception_ptr {
        if (reply) {
            reply->deleteLater();
            if (!reply->isFinished()) reply->abort();
        }
        if (privateConnection) privateConnection.release()->deleteLater();
        return error;
    };

    if (!reply) {
        std::rethrow_exception(fail(std::make_exception_ptr(
            HttpClientException(QStringLiteral("Client was closed during the request"), request.url))));
    }
    if (verdict->refused) {
        std::rethrow_exception(fail(std::make_exception_ptr(TlsHandshakeException(
            QStringLiteral("the server certificate of %1 matches no pin").arg(request.url.host())))));
    }
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        std::rethrow_exception(fail(exceptionForFailedReply(*reply)));
    }
    co_return std::make_unique<HttpStreamedResponse>(reply.data(), std::move(privateConnection));
}

QCoro::Task<HttpResponse> PinnedHttpClient::get(QUrl url, HttpHeaders headers) {
    HttpRequest request{"GET", std::move(url), std::move(headers), {}};
    QCoro::Task<std::unique_ptr<HttpStreamedResponse>> sent = send(std::move(request));
    co_return co_await readWhole(std::move(sent));
}

QCoro::Task<HttpResponse> PinnedHttpClient::post(QUrl url, QByteArray body, HttpHeaders headers) {
    HttpRequest request{"POST", std::move(url), std::move(headers), std::move(body)};
    QCoro::Task<std::unique_ptr<HttpStreamedResponse>> sent = send(std::move(request));
    co_return co_await readWhole(std::move(sent));
}

} // namespace velkaris
