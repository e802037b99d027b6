#pragma once

// The method channel over which the native side of the platform hands shared
// content to the application: it answers "getInitialShare" with the share that
// started or woke the application, and calls "onShare" with a share that
// arrives while it runs. Desktop Linux has no native side for it: every call
// fails as unanswered and no call ever comes in. Tests substitute a scripted
// channel.

#include "core/di/provider_container.h"
#include "core/share/channel_value.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace velkaris {

class ShareChannel {
public:
    // The application's identifier, which prefixes the channel's name.
    static constexpr const char* kApplicationId = "app.velkaris";

    // Answers one call from the native side. Its result is the reply; a
    // failure it throws becomes the error reply.
    using Handler = std::function<ChannelValue(const QString& method, const ChannelValue& arguments)>;

    virtual ~ShareChannel() = default;
    // "<application id>/share".
    static QString channelName();

    // Calls `method` on the native side without arguments. Throws
    // MissingChannelHandlerException when nothing answers and
    // PlatformChannelException when the native side replies with an error.
    virtual QCoro::Task<ChannelValue> invokeMethod(QString method) = 0;
    virtual void setMethodCallHandler(Handler handler) = 0;
};

class DesktopShareChannel : public ShareChannel {
public:
    QCoro::Task<ChannelValue> invokeMethod(QString method) override;
    // Kept for the life of the channel; nothing calls it on this platform.
    void setMethodCallHandler(Handler handler) override { m_handler = std::move(handler); }

private:
    Handler m_handler;
};

inline const Provider<ShareChannel> shareChannelProvider{
    "shareChannelProvider",
    [](Ref&) -> std::shared_ptr<ShareChannel> { return std::make_shared<DesktopShareChannel>(); }};

} // namespace velkaris
