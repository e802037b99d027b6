/*
 * Tests how shared content reaches the app by two routes: a pull that asks the native side
 * repeatedly at start or on return, and a push from the native side. A scripted channel supplies
 * the replies and records the time of each call, and a fake clock moves the window in which the
 * same share counts as a repeat. Both routes feed one callback and share one memory of the last
 * delivery, so a share that arrives by both is delivered once.
 */
#include "core/debug/app_log_buffer.h"
#include "core/share/share_intent_service.h"
#include "core/share/share_payload_format_exception.h"
#include "support/scripted_share_channel.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

using test::ScriptedShareChannel;

ChannelValue shareMap(const char* text) {
    return ChannelValue::fromMap({{"text", text}});
}

// Log lines under the share tag; an error's continuation lines are not counted.
QStringList shareLogLines() {
    // The log buffer is shared by the whole process, so tests note the number of lines beforehand
    // and look at what was added since.
    QStringList lines;
    for (const auto& e : AppLogBuffer::instance().entries()) {
        if (e.line.startsWith(QStringLiteral("[Share] ")) &&
            !e.line.startsWith(QStringLiteral("[Share]  "))) {
            lines << e.line;
        }
    }
    return lines;
}

// The test keeps its own references to channel and clock, so it can script and inspect them while
// the service uses them. A new service per test starts without a remembered share.
class ShareIntentServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedShareChannel> channel = std::make_shared<ScriptedShareChannel>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<ShareIntentService> service = std::make_shared<ShareIntentService>(channel, clock);
    std::vector<SharePayload> delivered;
    ShareIntentService::Callback record() {
        // The callback points into the fixture, so a running pull must be finished before the test
        // ends.
        return [this](const SharePayload& p) { delivered.push_back(p); };
    }
};

TEST_F(ShareIntentServiceTest, WithoutNativeSideTheStartPullAsksTwentyTimesQuietly) {
    const qsizetype logBefore = shareLogLines().size();
    test::syncWait(service->initialize(record()));
    ASSERT_EQ(channel->callTimes.size(), 20u);
    // Twenty calls have 19 pauses between them, so 1850 ms means an average of at least 97 ms per
    // pause. The upper bound leaves room for a slow machine.
    const qint64 span = channel->callTimes.back() - channel->callTimes.front();
    EXPECT_GE(span, 1850);
    EXPECT_LT(span, 4000);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(shareLogLines().size(), logBefore);
    EXPECT_TRUE(channel->hasHandler());
}

TEST_F(ShareIntentServiceTest, PullGoesOnPastErrorsAndEmptyRepliesThenDelivers) {
    const qsizetype logBefore = shareLogLines().size();
    // An error, a null, an empty map and a value that is no map each let the pull go on; the fifth
    // reply is a share and ends it.
    channel->answers = {ScriptedShareChannel::PlatformError{"busy"}, ChannelValue(),
                        ChannelValue::fromMap({}), ChannelValue("not a map"), shareMap(" hello ")};
    test::syncWait(service->initialize(record()));
    EXPECT_EQ(channel->callTimes.size(), 5u) << "a non-empty share ends the pull";
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].text, "hello");
    const QStringList lines = shareLogLines().mid(logBefore);
    EXPECT_EQ(lines.join("|").toStdString(), "[Share] WRN getInitialShare failed")
        << "only the platform error is logged";

    // Pulled again on return: the same share within the window is a repeat
    // and still ends the pull.
    channel->callTimes.clear();
    // The earlier text had blanks around it, but it was trimmed to the same "hello", so this
    // counts as a repeat.
    channel->answers = {shareMap("hello")};
    test::syncWait(service->checkPendingShare());
    EXPECT_EQ(channel->callTimes.size(), 1u);
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(ShareIntentServiceTest, CheckBeforeInitializeDoesNothing) {
    test::syncWait(service->checkPendingShare());
    EXPECT_TRUE(channel->callTimes.empty());
}

TEST_F(ShareIntentServiceTest, UnreadableShareEndsThePullAndFailsThePush) {
    // A number in place of the text is a format error, which ends the pull at the first call
    // instead of being retried.
    channel->answers = {ChannelValue::fromMap({{"text", ChannelValue::fromInt(12)}})};
    EXPECT_THROW(test::syncWait(service->initialize(record())), SharePayloadFormatException);
    EXPECT_EQ(channel->callTimes.size(), 1u);
    // The push is still handled although initialize threw, so the handler was set before the pull
    // failed. Here the exception reaches the pushing side.
    EXPECT_THROW(channel->push("onShare", ChannelValue::fromMap({{"subject", ChannelValue::fromBool(true)}})),
                 SharePayloadFormatException);
    EXPECT_TRUE(delivered.empty());
}

TEST_F(ShareIntentServiceTest, PushedTwiceWithinAMinuteArrivesOnceAndAgainAfterSixMinutes) {
    channel->answers = {ChannelValue::fromMap({})}; // keeps the start pull short of a share
    // The pull is left running on purpose: the handler must already be in place when the pushes
    // below arrive.
    auto pulling = service->initialize(record());
    const ChannelValue share = shareMap("note");
    EXPECT_TRUE(channel->push("onShare", share).isNull()) << "the handler replies with nothing";
    clock->advanceMillis(59'000);
    channel->push("onShare", share);
    // Counted from the delivery at 0 s, this repeat comes at 59 s; the next pushes come at 300 s
    // and 660 s, and both are delivered.
    EXPECT_EQ(delivered.size(), 1u);
    // The dropped repeat did not move the window: 300 s after the delivery it is new again.
    clock->advanceMillis(241'000);
    channel->push("onShare", share);
    EXPECT_EQ(delivered.size(), 2u);
    clock->advanceMillis(360'000);
    channel->push("onShare", share);
    EXPECT_EQ(delivered.size(), 3u);
    // A different share is no repeat; other methods and non-map arguments are ignored.
    channel->push("onShare", shareMap("other"));
    channel->push("somethingElse", shareMap("third"));
    channel->push("onShare", ChannelValue("text"));
    EXPECT_EQ(delivered.size(), 4u);
    test::syncWait(std::move(pulling));
}

TEST_F(ShareIntentServiceTest, PushDuringThePullsPauseIsDroppedAsRepeat) {
    QObject context;
    channel->onCall = [&] {
        // While the pull waits after its second call, the native side pushes
        // the share that the third call then returns.
        if (channel->callTimes.size() == 2) {
            // A delay of 50 ms is shorter than the pull's pause, so the push lands before the
            // third call.
            QTimer::singleShot(50, &context, [&] { channel->push("onShare", shareMap("same")); });
        }
    };
    channel->answers = {ChannelValue(), ChannelValue(), shareMap("same")};
    test::syncWait(service->initialize(record()));
    EXPECT_EQ(channel->callTimes.size(), 3u);
    // The one delivery came from the push; the third reply was a repeat but still ended the pull.
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].text, "same");
}

TEST_F(ShareIntentServiceTest, OutlivesItsOwnerDuringThePull) {
    auto task = service->initialize(record());
    // Drops the fixture's reference while the pull is waiting, so the task itself has to keep
    // alive what it needs.
    service.reset();
    test::pumpEvents(300);
    EXPECT_GE(channel->callTimes.size(), 2u) << "the pull goes on";
    test::syncWait(std::move(task));
}

} // namespace
} // namespace velkaris
