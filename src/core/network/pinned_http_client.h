#pragma once

// An HTTP client for one allowed host over HTTPS only. With pins, every new
// connection must present a leaf certificate whose SHA-256 digest (standard
// Base64 with padding, of the DER bytes) is one of them, checked after the
// handshake and before a request byte is sent; each pinned request gets a
// connection of its own that is closed with its response body. Without pins
// the platform's ordinary certificate check applies.

#include "core/network/http_streamed_response.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <utility>

class QNetworkAccessManager;

namespace velkaris {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
};

// A response whose body has been read whole.
struct HttpResponse {
    int statusCode = 0;
    HttpHeaders headers;
    QByteArray body;
};

class PinnedHttpClient {
public:
    PinnedHttpClient(const QString& allowedHost, const QStringList& pins);
    ~PinnedHttpClient();
    PinnedHttpClient(const PinnedHttpClient&) = delete;
    PinnedHttpClient& operator=(const PinnedHttpClient&) = delete;

    // Sends `request` and returns once the status and headers are in.
    // Throws TlsPinningException ("https_required", "host_not_allowed:<host>")
    // before any connection is made, TlsHandshakeException when the server is
    // not admitted, and SocketException / HttpClientException otherwise.
    QCoro::Task<std::unique_ptr<HttpStreamedResponse>> send(HttpRequest request);

    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> post(QUrl url, QByteArray body, HttpHeaders headers = {});

    // Closes the shared client used without pins; pinned connections never
    // outlive their request.
    void close();

    // Ends a request that moves no byte (connecting, handshake, headers or
    // body) for this long with a failure; zero, the default, waits for ever.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    const QString& allowedHost() const { return m_config->allowedHost; }
    const QStringList& pins() const { return m_config->pins; }

    // The pin of a certificate: Base64 of the SHA-256 digest of its DER bytes.
    static QString pinForCertificate(const QByteArray& der);

private:
    struct Config {
        QString allowedHost;
        QStringList pins;
        // Whether a connection to `host` presenting `leafDer` is admitted.
        bool admits(const QString& host, const QByteArray& leafDer) const;
    };

    std::shared_ptr<const Config> m_config;
    std::unique_ptr<QNetworkAccessManager> m_inner;
    std::chrono::milliseconds m_timeout{0};
};

} // namespace velkaris
