/*
 * Checks that a heartbeat repeats the last reported count on a timer, stays silent before the
 * first report and falls silent after stop.
 */
#include "core/tasks/progress_heartbeat.h"

#include "support/test_support.h"

#include <QList>
#include <QPair>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

using namespace std::chrono_literals;

TEST(ProgressHeartbeatTest, RepeatsTheLatestCountUntilStoppedAndNothingBeforeTheFirstReport) {
    QList<QPair<int, int>> heard;
    ProgressHeartbeat progress([&](int done, int total) { heard.append({done, total}); }, 10ms);
    pumpEvents(40);
    EXPECT_TRUE(heard.isEmpty()) << "no count to repeat yet";
    progress.report(1, 3);
    pumpEvents(60);
    // One report but at least two calls, so the timer must have added some.
    ASSERT_GE(heard.size(), 2);
    for (const auto& count : heard)
        EXPECT_EQ(count, (QPair<int, int>{1, 3}));
    progress.report(2, 3);
    progress.stop();
    const qsizetype stopped = heard.size();
    // No events are pumped after the second report, so its count must arrive without a timer tick.
    EXPECT_EQ(heard.last(), (QPair<int, int>{2, 3}));
    pumpEvents(40);
    EXPECT_EQ(heard.size(), stopped);
}

} // namespace
} // namespace velkaris::test
