/*
 * Names the channel and fails every desktop call.
 */
#include "platform/share_channel.h"

#include "core/share/missing_channel_handler_exception.h"

namespace velkaris {

QString ShareChannel::channelName() {
    return QString::fromLatin1(kApplicationId) + QStringLiteral("/share");
}

QCoro::Task<ChannelValue> DesktopShareChannel::invokeMethod(QString method) {
    throw MissingChannelHandlerException(method, channelName());
    // Not reached, but it makes this a coroutine: the exception surfaces on co_await, not at the
    // call.
    co_return ChannelValue();
}

} // namespace velkaris
