/*
 * Lets a coroutine read a reply's body without blocking, by suspending until one of the reply's
 * signals arrives and then looking at its state again. Status, headers and URL are copied at
 * construction, so they stay readable after the reply is gone. End, failure, cancel and
 * destruction all pass through release, which takes effect once and leaves the object closed.
 */
#include "core/network/http_streamed_response.h"

#include "core/network/network_exceptions.h"

#include <QNetworkAccessManager>

#include <coroutine>

namespace velkaris {

namespace {

// Resumes the awaiting coroutine on the first of the reply's progress signals.
class ReplyProgressAwaiter {
public:
    explicit ReplyProgressAwaiter(QNetworkReply* reply) : m_reply(reply) {}

    // A finished reply may send no further signal, so suspending on it could wait forever.
    bool await_ready() const noexcept { return m_reply == nullptr || m_reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> handle) {
        m_handle = handle;
        m_context = std::make_unique<QObject>();
        auto resume = [this] {
            // Drop every connection first: exactly one resume per suspension.
            m_context.reset();
            m_handle.resume();
        };
        QObject::connect(m_reply, &QNetworkReply::readyRead, m_context.get(), resume);
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_context.get(), resume);
        QObject::connect(m_reply, &QNetworkReply::finished, m_context.get(), resume);
        // A reply deleted before it finishes still wakes the coroutine; the caller's QPointer is
        // null by then, which ends its loop.
        QObject::connect(m_reply, &QObject::destroyed, m_context.get(), resume);
    }

    void await_resume() const noexcept {}

private:
    QNetworkReply* m_reply;
    std::coroutine_handle<> m_handle;
    std::unique_ptr<QObject> m_context;
};

} // namespace

QCoro::Task<> awaitReplyProgress(QPointer<QNetworkReply> reply) { co_await ReplyProgressAwaiter(reply.data()); }

HttpStreamedResponse::HttpStreamedResponse(QNetworkReply* reply,
                                           std::unique_ptr<QNetworkAccessManager> privateConnection)
    : m_reply(reply), m_privateConnection(std::move(privateConnection)) {
    m_statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    m_headers = reply->rawHeaderPairs();
    m_url = reply->url();
}

HttpStreamedResponse::~HttpStreamedResponse() { release(); }

QByteArray HttpStreamedResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

QCoro::Task<QByteArray> HttpStreamedResponse::readChunk() {
    while (m_reply) {
        // Waiting bytes come before the finished check, so the last part of the body is handed out
        // before its end or a failure is reported.
        if (m_reply->bytesAvailable() > 0) co_return m_reply->readAll();
        if (m_reply->isFinished()) {
            // An HTTP error status is still a complete response; only a
            // broken transfer is a failure.
            const bool broken = m_reply->error() != QNetworkReply::NoError &&
                                m_reply->error() < QNetworkReply::ProxyConnectionRefusedError;
            // Built before release, which clears m_reply.
            std::exception_ptr failure = broken ? exceptionForFailedReply(*m_reply) : nullptr;
            release();
            if (failure) std::rethrow_exception(failure);
            co_return QByteArray();
        }
        co_await awaitReplyProgress(m_reply);
    }
    // Reached once m_reply is null. After a cancel the object is closed and the body simply ends
    // with an empty array; otherwise the reply was destroyed from elsewhere, which counts as a
    // broken connection.
    if (!m_closed) {
        release();
        throw HttpClientException(QStringLiteral("Connection closed while receiving data"), m_url);
    }
    co_return QByteArray();
}

// What was gathered is lost when readChunk throws; after a cancel the bytes received so far are
// returned.
QCoro::Task<QByteArray> HttpStreamedResponse::readAll() {
    QByteArray body;
    for (;;) {
        const QByteArray chunk = co_await readChunk();
        if (chunk.isEmpty()) break;
        body += chunk;
    }
    co_return body;
}

void HttpStreamedResponse::cancel() { release(); }

void HttpStreamedResponse::release() {
    if (m_closed) return;
    // The flag is set and the pointer cleared before the abort, because abort emits finished at
    // once and may resume a waiting readChunk, which must find the response closed.
    m_closed = true;
    if (m_reply) {
        QNetworkReply* reply = m_reply.data();
        m_reply.clear();
        // Deferred: this may run inside one of the reply's own signals.
        if (!reply->isFinished()) reply->abort();
        reply->deleteLater();
    }
    // Dropping the request's own access manager closes its connection, so
    // nothing of a pinned exchange outlives its body.
    if (m_privateConnection) m_privateConnection.release()->deleteLater();
}

} // namespace velkaris
