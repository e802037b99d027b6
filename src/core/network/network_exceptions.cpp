#include "core/network/network_exceptions.h"

#include <QNetworkReply>

namespace velkaris {

namespace {

QString clientText(const QString& message, const std::optional<QUrl>& url) {
    QString text = QStringLiteral("ClientException: ") + message;
    if (url) text += QStringLiteral(", uri=") + url->toString();
    return text;
}

} // namespace

HttpClientException::HttpClientException(const QString& message, const std::optional<QUrl>& url)
    : std::runtime_error(clientText(message, url).toStdString()), m_message(message), m_url(url) {}

std::exception_ptr exceptionForFailedReply(const QNetworkReply& reply) {
    const QString detail = reply.errorString();
    switch (reply.error()) {
    // The peer was never reached: these are what a missing connection looks
    // like, so they become socket failures whatever Qt's wording is.
    case QNetworkReply::ConnectionRefusedError:
        return std::make_exception_ptr(SocketException(QStringLiteral("Connection refused (%1)").arg(detail)));
    case QNetworkReply::HostNotFoundError:
        return std::make_exception_ptr(
            SocketException(QStringLiteral("Failed host lookup: '%1'").arg(reply.url().host())));
    case QNetworkReply::RemoteHostClosedError:
        // A reset or an early close by the peer (also mid-handshake): the
        // connection was lost, the service never answered.
        return std::make_exception_ptr(SocketException(QStringLiteral("Connection reset by peer (%1)").arg(detail)));
    case QNetworkReply::TimeoutError:
        return std::make_exception_ptr(SocketException(QStringLiteral("Connection timed out (%1)").arg(detail)));
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return std::make_exception_ptr(SocketException(QStringLiteral("Network is unreachable (%1)").arg(detail)));
    case QNetworkReply::SslHandshakeFailedError:
        return std::make_exception_ptr(TlsHandshakeException(detail));
    default:
        return std::make_exception_ptr(HttpClientException(detail, reply.url()));
    }
}

} // namespace velkaris
