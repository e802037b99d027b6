/*
 * Takes shares by two routes, calls pushed through the channel and replies pulled from it, and
 * leads both into one gate that drops empty and repeated shares before the callback runs.
 * `initialize` has to come first: without a callback the gate discards what it gets and
 * `checkPendingShare` returns at once. The gate remembers only the last delivery, so the shares A,
 * B, A in a row are all delivered.
 */
#include "core/share/share_intent_service.h"

#include "core/debug/velkaris_log.h"
#include "core/share/missing_channel_handler_exception.h"
#include "core/share/platform_channel_exception.h"

#include <QCoroTimer>

namespace velkaris {

namespace share_intent_service_detail {
const QString kShareLogTag = QStringLiteral("Share");
} // namespace share_intent_service_detail

ShareIntentService::ShareIntentService(std::shared_ptr<ShareChannel> channel,
                                       std::shared_ptr<const Clock> clock)
    : m_channel(std::move(channel)), m_clock(std::move(clock)) {}

QCoro::Task<> ShareIntentService::initialize(Callback callback) {
    m_callback = std::move(callback);
    // The handler holds the service weakly: a strong pointer stored in the channel would let
    // service and channel keep each other alive. Once the service is gone, calls get a default
    // value.
    std::weak_ptr<ShareIntentService> weak = weak_from_this();
    m_channel->setMethodCallHandler([weak](const QString& method, const ChannelValue& arguments) {
        if (auto self = weak.lock())
            return self->handleCall(method, arguments);
        return ChannelValue();
    });
    co_await deliverInitialShare();
}

QCoro::Task<> ShareIntentService::checkPendingShare() {
    if (!m_callback)
        co_return;
    co_await deliverInitialShare();
}

QCoro::Task<> ShareIntentService::deliverInitialShare() {
    // Keeps the service alive across the pauses, whoever drops it meanwhile.
    const std::shared_ptr<ShareIntentService> keep = shared_from_this();
    // Twenty tries have 19 pauses of 100 ms between them, so 1.9 s of waiting plus the calls
    // themselves. The first non-empty share ends the loop, even when `deliverIfNew` drops it as a
    // repeat.
    for (int attempt = 1; attempt <= kPullAttempts; ++attempt) {
        try {
            const QString method = QStringLiteral("getInitialShare");
            const ChannelValue reply = co_await m_channel->invokeMethod(method);
            if (reply.isMap()) {
                const SharePayload payload = SharePayload::fromMap(reply);
                if (!payload.isEmpty()) {
                    deliverIfNew(payload);
                    co_return;
                }
            }
        } catch (const MissingChannelHandlerException&) {
            // No native side: nothing is waiting, and nothing to report.
        } catch (const PlatformChannelException&) {
            VelkarisLog::w(share_intent_service_detail::kShareLogTag,
                           QStringLiteral("getInitialShare failed"), std::current_exception());
        }
        if (attempt < kPullAttempts)
            co_await QCoro::sleepFor(kPullPause);
    }
}

ChannelValue ShareIntentService::handleCall(const QString& method, const ChannelValue& arguments) {
    if (method == QLatin1String("onShare") && arguments.isMap())
        deliverIfNew(SharePayload::fromMap(arguments));
    return ChannelValue();
}

void ShareIntentService::deliverIfNew(const SharePayload& payload) {
    if (payload.isEmpty() || !m_callback)
        return;
    const QString fingerprint = payload.dedupeFingerprint();
    const Instant now = m_clock->now();
    // The check and the update happen without a pause, so of two identical
    // shares arriving by push and pull at once, one is dropped.
    if (m_lastFingerprint == fingerprint && now.micros() - m_lastDeliveredAt.micros() < kDedupeWindowMicros) {
        VelkarisLog::d(share_intent_service_detail::kShareLogTag,
                       QStringLiteral("ignoring duplicate share within dedupe window"));
        return;
    }
    // Recorded before the callback runs, so a callback that hands the same share in again is
    // stopped by the check above. Dropped repeats do not move the time: after a delivery at 0 s, a
    // repeat at 299 s is dropped and one at 300 s is delivered.
    m_lastFingerprint = fingerprint;
    m_lastDeliveredAt = now;
    m_callback(payload);
}

} // namespace velkaris
