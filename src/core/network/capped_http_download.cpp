/*
 * Runs one GET as a loop that checks the answer's type, its declared length and the bytes at hand,
 * then suspends until the reply reports progress. Refusal, cap and timeout all lead to the same
 * ending, where the outcome is judged, a reply still running is aborted, and the reply is
 * scheduled for deletion.
 */
#include "core/network/capped_http_download.h"

#include "core/network/http_streamed_response.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace velkaris {

QCoro::Task<std::optional<CappedHttpBody>> CappedHttpDownload::get(QNetworkAccessManager* network, QUrl url,
                                                                   Headers headers, qint64 maxBytes,
                                                                   std::chrono::milliseconds timeLimit,
                                                                   TypeFilter wanted) {
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QPointer<QNetworkReply> reply = network->get(request);
    // Shared, so that the timer callback holds the flag independently of this coroutine's frame.
    // With the reply as its context, the timer is dropped once the reply is destroyed.
    auto timedOut = std::make_shared<bool>(false);
    if (timeLimit.count() > 0) {
        QTimer::singleShot(timeLimit, reply.data(), [reply, timedOut] {
            *timedOut = true;
            if (reply)
                reply->abort();
        });
    }

    QByteArray body;
    bool tooLarge = false;
    bool refused = false;
    while (reply) {
        // The type of a successful answer is judged once its headers are in
        // (any other answer is dropped anyway).
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (wanted && code >= 200 && code <= 299 && !wanted(reply->rawHeader("Content-Type"))) {
            refused = true;
            break;
        }
        // A declared length over the cap is refused before any of the body is read.
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        // Without a status, or on a redirect, the declared length is not held against the cap.
        if (declared.isValid() && declared.toLongLong() > maxBytes &&
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
            !reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) {
            tooLarge = true;
            break;
        }
        if (reply->bytesAvailable() > 0) {
            // Asks for one byte past the cap: with a cap of 1000 and 990 bytes held it reads at
            // most 11, and a size of 1001 proves the body too large.
            body += reply->read(maxBytes + 1 - body.size());
            if (body.size() > maxBytes) {
                tooLarge = true;
                break;
            }
            continue;
        }
        // Reached only with no bytes waiting, so a finished reply has been drained before the loop
        // ends.
        if (reply->isFinished())
            break;
        co_await awaitReplyProgress(reply);
    }
    if (!reply)
        co_return std::nullopt;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray contentType = reply->rawHeader("Content-Type");
    const bool failed =
        tooLarge || refused || *timedOut || reply->error() != QNetworkReply::NoError || !status.isValid();
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
    if (failed || status.toInt() < 200 || status.toInt() > 399 || body.isEmpty())
        co_return std::nullopt;
    co_return CappedHttpBody{body, contentType};
}

} // namespace velkaris
