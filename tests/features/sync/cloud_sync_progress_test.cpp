// Progress figures of a cloud run, its cancel handle and the background trace.

#include "core/debug/app_log_buffer.h"
#include "features/sync/data/sync_auto_trace.h"
#include "features/sync/domain/cloud_sync_progress.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace velkaris;
using velkaris::test::syncWait;

namespace {

// One peer, 10 entries to pull and 5 to push: the base for the cases in which both directions have
// work.
CloudSyncProgress plannedTenFive() {
    return CloudSyncProgress::planned(false, 1, 10, {}, 5, {});
}

// Sets only the chunk counts and takes the plan from the base, because the percentage depends on
// whether a pull or a push was planned.
CloudSyncProgress pushingChunks(const CloudSyncProgress& base, int done, int total) {
    CloudSyncProgress::Changes c;
    c.pushCompletedChunks = done;
    c.pushTotalChunks = total;
    return base.copyWith(CloudSyncPhase::pushing, c);
}

struct PercentCase {
    const char* name;
    CloudSyncProgress progress;
    int expected;
};

// With work in both directions, half the pull gives 33 and all of it 49, just below the 50 of
// collecting. Pushing runs from 58 to 90, so one of two chunks lands in the middle: 58 + 32 / 2 =
// 74.
TEST(CloudSyncProgressTest, OverallPercentFollowsThePhases) {
    const CloudSyncProgress both = plannedTenFive();
    // Without a pull, collecting stands at 15 instead of 50. Without a push, encrypting and
    // pushing both stay at 50.
    const CloudSyncProgress noPull = CloudSyncProgress::planned(false, 1, 0, {}, 5, {});
    const CloudSyncProgress noPush = CloudSyncProgress::planned(false, 1, 10, {}, 0, {});
    // Several rows pin upper limits: 13 and 40 checked candidates both give 28, and 30 pulled of
    // 10 planned gives the same 49 as 10 of 10.
    const std::vector<PercentCase> cases{
        {"planning without counts", CloudSyncProgress::planning(), 4},
        {"three of four indexes", CloudSyncProgress::planning(3, 4), 8},
        {"planned", both, 12},
        {"planned index only", CloudSyncProgress::planned(true, 0, 0, {}, 0, {}), 12},
        {"one candidate checked", CloudSyncProgress::pulling(0, 0, 10, both, 1), 16},
        {"thirteen candidates", CloudSyncProgress::pulling(0, 0, 10, both, 13), 28},
        {"forty candidates", CloudSyncProgress::pulling(0, 0, 10, both, 40), 28},
        {"five of ten pulled", CloudSyncProgress::pulling(5, 3, 10, both), 33},
        {"ten of ten pulled", CloudSyncProgress::pulling(10, 3, 10, both), 49},
        {"more pulled than planned", CloudSyncProgress::pulling(30, 3, 10, both), 49},
        {"listing remote", CloudSyncProgress::pulling(5, 3, 10, both, 0, true), 14},
        {"collecting", CloudSyncProgress::collecting(both), 50},
        {"encrypting", CloudSyncProgress::encrypting(both), 56},
        {"pushing without chunks", both.copyWith(CloudSyncPhase::pushing), 58},
        {"one of two chunks", pushingChunks(both, 1, 2), 74},
        {"two of two chunks", pushingChunks(both, 2, 2), 90},
        {"finalizing", CloudSyncProgress::finalizing(both), 95},
        {"no pull planned", CloudSyncProgress::pulling(7, 7, 9, noPull, 4), 15},
        {"no pull: collecting", CloudSyncProgress::collecting(noPull), 15},
        {"no push: encrypting", CloudSyncProgress::encrypting(noPush), 50},
        {"no push: pushing", pushingChunks(noPush, 1, 2), 50},
    };
    // The case name is added to the message because the line number is the same for every row of
    // the table.
    for (const auto& c : cases)
        EXPECT_EQ(c.progress.overallPercent(), c.expected) << c.name;
}

TEST(CloudSyncProgressTest, CopiesKeepThePlanAndPullFractionIsBounded) {
    std::vector<SyncPlanEntryPreview> pulls{{"Note", "fp1", true}};
    const CloudSyncProgress planned = CloudSyncProgress::planned(false, 2, 1, pulls, 3, {});
    for (CloudSyncPhase phase :
         {CloudSyncPhase::collecting, CloudSyncPhase::pulling, CloudSyncPhase::finalizing}) {
        // No changes are passed, so everything but the phase has to come from the planned
        // progress.
        const CloudSyncProgress copy = planned.copyWith(phase);
        EXPECT_TRUE(copy.planReady);
        EXPECT_EQ(copy.planPeers, 2);
        EXPECT_EQ(copy.planPull, 1);
        EXPECT_EQ(copy.planPush, 3);
        EXPECT_EQ(copy.planPullEntries, pulls);
    }
    // A total of zero gives no fraction at all, which keeps it apart from 0.0 and avoids a
    // division by zero.
    EXPECT_FALSE(CloudSyncProgress::pulling(3, 0, 0).pullFraction());
    // 3 of 2 would be 1.5 and is held at 1.0.
    EXPECT_EQ(CloudSyncProgress::pulling(3, 0, 2).pullFraction(), 1.0);
    EXPECT_EQ(CloudSyncProgress::pulling(1, 0, 4).pullFraction(), 0.25);
    EXPECT_EQ(CloudSyncProgress::phaseText(CloudSyncPhase::pushing), "CloudSyncPhase.pushing");
}

TEST(CloudSyncSessionControllerTest, OneCancelReleasesEveryWaiterOnce) {
    CloudSyncSessionController controller;
    int released = 0;
    // The captures live in the lambda object, not in the coroutine, so this variable has to
    // outlive both tasks it starts.
    auto waiter = [&]() -> QCoro::Task<> {
        co_await controller.waitForAbort();
        ++released;
    };
    auto a = waiter();
    auto b = waiter();
    // Gives both waiters a chance to run on too early. The count must still be 0 afterwards.
    velkaris::test::pumpEvents(5);
    EXPECT_EQ(released, 0);
    EXPECT_FALSE(controller.isCancelled());
    controller.cancel();
    // The second cancel must do nothing: the count ends at 2, one for each waiter.
    controller.cancel();
    syncWait(std::move(a));
    syncWait(std::move(b));
    EXPECT_EQ(released, 2);
    EXPECT_TRUE(controller.isCancelled());
    // After the cancel a wait returns at once.
    auto late = controller.waitForAbort();
    // Checked without pumping events, so the task must be finished when it is returned.
    EXPECT_TRUE(late.isReady());
}

// The log buffer is one instance for the whole process, so lines with other tags are filtered out
// before anything is counted.
QStringList autoSyncLines() {
    QStringList out;
    for (const auto& e : AppLogBuffer::instance().entries())
        if (e.tag == QLatin1String("AutoSync"))
            out << e.line;
    return out;
}

TEST(SyncAutoTraceTest, StepsAreCountedAndNothingIsWrittenWithoutATrace) {
    // Removes what earlier tests logged, since the checks below count lines.
    AppLogBuffer::instance().clear();
    SyncAutoTrace::phase("ignored");
    SyncAutoTrace::detail("ignored");
    SyncAutoTrace::end();
    EXPECT_TRUE(autoSyncLines().isEmpty());

    // Begin, phase and end take the step numbers 1, 2 and 3, while a detail line carries none. The
    // phase after the end is dropped, so five calls leave four lines.
    SyncAutoTrace::begin("gdrive");
    SyncAutoTrace::phase("plan");
    SyncAutoTrace::detail("3 peers");
    SyncAutoTrace::end();
    SyncAutoTrace::phase("after end");
    const QStringList lines = autoSyncLines();
    ASSERT_EQ(lines.size(), 4);
    // The elapsed time differs from run to run, so the pattern accepts any number of milliseconds.
    EXPECT_TRUE(
        QRegularExpression(R"(^\[AutoSync\] INF \+\d+ms \[#1\] START gdrive$)").match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("ms [#2] plan"));
    EXPECT_TRUE(QRegularExpression(R"(^\[AutoSync\] DBG   \+\d+ms \| 3 peers$)").match(lines[2]).hasMatch())
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith("ms [#3] END"));
    EXPECT_FALSE(SyncAutoTrace::current());
}

} // namespace
