#pragma once

// Failures of the HTTP layer. Each carries a short message; `what()` is the
// text form "<ClassName>: <message>" that logs and the network-failure test read.

#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

class QNetworkReply;

namespace velkaris {

class NetworkExceptionBase : public std::runtime_error {
public:
    NetworkExceptionBase(const QString& className, const QString& message)
        : std::runtime_error((className + QStringLiteral(": ") + message).toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }
    QString toString() const { return QString::fromStdString(what()); }

private:
    QString m_message;
};

// The socket layer could not reach the peer at all (refused, unresolved host,
// unreachable network, time-out). Always counts as a network failure.
class SocketException : public NetworkExceptionBase {
public:
    explicit SocketException(const QString& message) : NetworkExceptionBase(QStringLiteral("SocketException"), message) {}
};

// Any other failure of an HTTP exchange (the connection dropped mid-response,
// a protocol error, a cancelled request). The text form adds the request URL.
class HttpClientException : public std::runtime_error {
public:
    explicit HttpClientException(const QString& message, const std::optional<QUrl>& url = std::nullopt);
    const QString& message() const { return m_message; }
    const std::optional<QUrl>& url() const { return m_url; }
    QString toString() const { return QString::fromStdString(what()); }

private:
    QString m_message;
    std::optional<QUrl> m_url;
};

// A request refused before any connection is made: "https_required", or
// "host_not_allowed:" followed by the host of the request URL.
class TlsPinningException : public NetworkExceptionBase {
public:
    explicit TlsPinningException(const QString& message)
        : NetworkExceptionBase(QStringLiteral("TlsPinningException"), message) {}
};

// The TLS handshake did not admit the server: its certificate matched no pin,
// or (without pins) the platform's trust store rejected it.
class TlsHandshakeException : public NetworkExceptionBase {
public:
    explicit TlsHandshakeException(const QString& message)
        : NetworkExceptionBase(QStringLiteral("TlsHandshakeException"), message) {}
};

// The exception that describes a failed reply that carried no HTTP response.
std::exception_ptr exceptionForFailedReply(const QNetworkReply& reply);

} // namespace velkaris
