#pragma once

// The answer to one HTTP request, available once its status line and headers
// have arrived; the body is read afterwards, chunk by chunk or whole.

#include <QCoroTask>
#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <utility>

class QNetworkAccessManager;

namespace velkaris {

class HttpStreamedResponse {
public:
    // Takes `reply`. `privateConnection`, when given, is the access manager
    // that made this request's own connection; it is closed together with the
    // response body.
    HttpStreamedResponse(QNetworkReply* reply, std::unique_ptr<QNetworkAccessManager> privateConnection);
    ~HttpStreamedResponse();
    HttpStreamedResponse(const HttpStreamedResponse&) = delete;
    HttpStreamedResponse& operator=(const HttpStreamedResponse&) = delete;

    int statusCode() const { return m_statusCode; }
    const QByteArray& reasonPhrase() const { return m_reasonPhrase; }
    const QList<std::pair<QByteArray, QByteArray>>& headers() const { return m_headers; }
    // The first header of that name (compared case-insensitively), or empty.
    QByteArray header(const QByteArray& name) const;
    const QUrl& url() const { return m_url; }

    // The next part of the body; an empty array once the body has ended.
    // Throws the connection's failure when it breaks off.
    QCoro::Task<QByteArray> readChunk();
    // The rest of the body.
    QCoro::Task<QByteArray> readAll();
    // Stops reading; the connection is closed.
    void cancel();
    bool isClosed() const { return m_closed; }

private:
    void release();

    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QNetworkAccessManager> m_privateConnection;
    int m_statusCode = 0;
    QByteArray m_reasonPhrase;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    QUrl m_url;
    bool m_closed = false;
};

// Suspends until `reply` reports new data, its headers, its end or its
// destruction; used by the HTTP layer to await a reply without blocking.
QCoro::Task<> awaitReplyProgress(QPointer<QNetworkReply> reply);

} // namespace velkaris
