#pragma once

// Receives content shared in from other applications over the share channel:
// pushed shares ("onShare") and the share that started or woke the
// application, pulled at start-up and on every return to the foreground
// ("getInitialShare"). Each accepted share reaches the callback once; the same
// share again within five minutes is dropped.

#include "core/di/provider_container.h"
#include "core/share/share_payload.h"
#include "platform/share_channel.h"
#include "shared/utils/clock.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace velkaris {

class ShareIntentService : public std::enable_shared_from_this<ShareIntentService> {
public:
    using Callback = std::function<void(const SharePayload&)>;

    // A repeat of the last delivered share within this window is dropped.
    static constexpr std::int64_t kDedupeWindowMicros = 300'000'000;
    // The native side may need a moment after start-up before it holds the
    // share that started the application, so the pull asks a few times.
    static constexpr int kPullAttempts = 20;
    static constexpr std::chrono::milliseconds kPullPause{100};

    ShareIntentService(std::shared_ptr<ShareChannel> channel, std::shared_ptr<const Clock> clock);

    // Stores the callback, answers the channel's calls from now on and pulls a
    // waiting share. A second call replaces the callback.
    QCoro::Task<> initialize(Callback callback);
    // Pulls a waiting share; nothing before `initialize`.
    QCoro::Task<> checkPendingShare();

    // Hands a share to the callback unless it is empty or repeats the last
    // delivered one within the window. Shares that reach the running
    // application by another route go through here as well.
    void deliverIfNew(const SharePayload& payload);

private:
    QCoro::Task<> deliverInitialShare();
    ChannelValue handleCall(const QString& method, const ChannelValue& arguments);

    std::shared_ptr<ShareChannel> m_channel;
    std::shared_ptr<const Clock> m_clock;
    Callback m_callback;
    std::optional<QString> m_lastFingerprint;
    Instant m_lastDeliveredAt;
};

inline const Provider<ShareIntentService> shareIntentServiceProvider{
    "shareIntentServiceProvider", [](Ref& ref) {
        return std::make_shared<ShareIntentService>(ref.watch(shareChannelProvider),
                                                    ref.watch(clockProvider));
    }};

} // namespace velkaris
