/*
 * Checks that the desktop's share channel has no native handler, and that the start-up pull of
 * ShareIntentService takes that as nothing shared rather than as an error.
 */
#include "core/share/missing_channel_handler_exception.h"
#include "core/share/share_intent_service.h"
#include "platform/share_channel.h"
#include "support/test_support.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace velkaris {
namespace {

TEST(DesktopShareChannel, HasNoNativeSide) {
    EXPECT_EQ(ShareChannel::channelName(), "app.velkaris/share");
    DesktopShareChannel channel;
    EXPECT_THROW(test::syncWait(channel.invokeMethod("getInitialShare")), MissingChannelHandlerException);
}

TEST(DesktopShareChannel, StartPullEndsQuietlyWithNothing) {
    auto service = std::make_shared<ShareIntentService>(std::make_shared<DesktopShareChannel>(),
                                                        std::make_shared<FakeClock>());
    bool delivered = false;
    QElapsedTimer timer;
    timer.start();
    test::syncWait(service->initialize([&](const SharePayload&) { delivered = true; }));
    // The pull keeps trying for a while before it gives up. The real timer shows that this wait
    // doesn't follow the FakeClock.
    EXPECT_GE(timer.elapsed(), 1850);
    EXPECT_FALSE(delivered);
}

} // namespace
} // namespace velkaris
