/*
 * Exercises a lock that runs queued coroutine jobs one at a time, the gate that holds them back
 * while an editor is open, and the yield that lets background work step aside for the UI. Jobs are
 * queued first and then driven to their end by syncWait or pumpEvents, with order read from event
 * lists and the log. The gate, the yield limits, the idle scheduler and the log buffer are shared
 * by the whole process, so the fixture resets them around its tests. The last test covers copying
 * an activity state with clear flags.
 */
#include "core/debug/velkaris_log.h"
#include "core/tasks/background_task_activity.h"
#include "core/tasks/background_task_lock.h"
#include "core/tasks/ui_yield.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QElapsedTimer>

using namespace velkaris;
using velkaris::test::syncWait;

namespace {

// Keeps the buffer's order, so a test can compare start and end lines as a sequence.
QStringList lockLines() {
    QStringList out;
    for (const auto& e : AppLogBuffer::instance().entries()) {
        if (e.line.contains("[TaskLock]")) out << e.line;
    }
    return out;
}

class TaskLockTest : public ::testing::Test {
protected:
    // The buffer outlives a single test; without this, lines of earlier tests would turn up in
    // lockLines().
    void SetUp() override { AppLogBuffer::instance().clear(); }
    // Also runs after a failed assertion, so a test may leave an editor open or a limit shortened
    // without holding up the next one.
    void TearDown() override {
        while (InteractiveWorkGate::activeCount() > 0) InteractiveWorkGate::leave();
        uiYieldLimits() = UiYieldLimits{};
        setIdleScheduler(nullptr);
    }
};

TEST_F(TaskLockTest, JobsRunInCallOrderAndAFailureReachesOnlyItsCaller) {
    BackgroundTaskLock lock;
    QStringList events;
    auto first = lock.run<int>("first", [&]() -> QCoro::Task<int> {
        events << "first-begin";
        // Suspends the first job while the second is already queued. If the lock were released at
        // an await, "second-runs" would land before "first-fails".
        co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        events << "first-fails";
        throw std::runtime_error("first failed");
    });
    auto second = lock.run<int>("second", [&]() -> QCoro::Task<int> {
        events << "second-runs";
        co_return 7;
    });
    EXPECT_THROW(syncWait(std::move(first)), std::runtime_error);
    // The exception went to the first caller alone; the queue moves on and the second job still
    // returns its value.
    EXPECT_EQ(syncWait(std::move(second)), 7);
    EXPECT_EQ(events, (QStringList{"first-begin", "first-fails", "second-runs"}));
    // "end first" is expected although that job threw, and it comes before "start second".
    EXPECT_EQ(lockLines(), (QStringList{"[App] INF [TaskLock] start first", "[App] INF [TaskLock] end first",
                                        "[App] INF [TaskLock] start second", "[App] INF [TaskLock] end second"}));
}

TEST_F(TaskLockTest, JobWaitsForOpenEditorAndStartsSoonAfterLastLeave) {
    BackgroundTaskLock lock;
    InteractiveWorkGate::enter();
    // Two editors are open, so the first leave below must not release the job.
    InteractiveWorkGate::enter();
    QElapsedTimer clock;
    qint64 startedAt = -1;
    auto job = lock.run<int>("auto-backup", [&]() -> QCoro::Task<int> {
        startedAt = clock.elapsed();
        co_return 1;
    });
    // Started after the job is queued; the closed gate keeps the action from reading the clock
    // before this.
    clock.start();
    velkaris::test::pumpEvents(150);
    InteractiveWorkGate::leave();
    velkaris::test::pumpEvents(150);
    // Still -1 after about 300 ms of pumping, the second half with just one editor left.
    EXPECT_EQ(startedAt, -1);
    const qint64 lastLeave = clock.elapsed();
    InteractiveWorkGate::leave();
    syncWait(std::move(job));
    EXPECT_GE(startedAt, lastLeave);
    // About one polling period; generous for loaded machines.
    EXPECT_LE(startedAt - lastLeave, 600);
    EXPECT_EQ(lockLines().first(), "[App] INF [TaskLock] start auto-backup");
}

TEST_F(TaskLockTest, EditorCountNeverGoesBelowZero) {
    QList<int> counts;
    InteractiveWorkGate::enter();
    counts << InteractiveWorkGate::activeCount();
    InteractiveWorkGate::enter();
    counts << InteractiveWorkGate::activeCount();
    // Three leaves for two enters: the extra one finds the count at 0 and leaves it there.
    for (int i = 0; i < 3; ++i) {
        InteractiveWorkGate::leave();
        counts << InteractiveWorkGate::activeCount();
    }
    EXPECT_EQ(counts, (QList<int>{1, 2, 1, 0, 0}));
}

TEST_F(TaskLockTest, AJobQueuedByTheHolderFailsAtOnceBeforeOrAfterItsFirstAwait) {
    // Both ways an action can re-enter its own lock: while it starts, and
    // later, handing its job on through its awaits. Neither may hang the
    // nested job, the outer one or the job queued behind them.
    for (const bool afterAnAwait : {false, true}) {
        SCOPED_TRACE(afterAnAwait ? "after an await" : "while starting");
        BackgroundTaskLock lock;
        QString caught;
        // A coroutine lambda reads its captures through the lambda object, not from its own frame,
        // so the action is held in a named variable that outlives both waits below.
        std::function<QCoro::Task<int>(TaskLockJob)> outerAction = [&](TaskLockJob job) -> QCoro::Task<int> {
            if (afterAnAwait) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            std::function<QCoro::Task<int>()> innerAction = []() -> QCoro::Task<int> { co_return 1; };
            try {
                // While the outer action is still starting, plain run() is enough to detect the
                // nesting. After an await the job handle has to be passed along through runFrom().
                auto inner = afterAnAwait ? lock.runFrom<int>(job, "inner", innerAction)
                                          : lock.run<int>("inner", innerAction);
                co_return co_await std::move(inner);
            } catch (const TaskLockReentryError& e) {
                caught = QString::fromUtf8(e.what());
            }
            co_return 2;
        };
        auto outer = lock.run<int>("outer", outerAction);
        auto behind = lock.run<int>("behind", []() -> QCoro::Task<int> { co_return 3; });
        // 2 rather than 1 shows that the inner action's value never came back and the outer job
        // went on past the catch.
        EXPECT_EQ(syncWait(std::move(outer), std::chrono::seconds(5)), 2);
        EXPECT_EQ(syncWait(std::move(behind), std::chrono::seconds(5)), 3);
        EXPECT_TRUE(caught.contains("\"inner\" was queued from inside job \"outer\"")) << caught.toStdString();
        EXPECT_FALSE(lock.holder().has_value());
    }
}

TEST_F(TaskLockTest, AJobMayQueueOnAnotherLockAndAfterItsOwnEnd) {
    BackgroundTaskLock first;
    BackgroundTaskLock second;
    TaskLockJob finished;
    std::function<QCoro::Task<int>(TaskLockJob)> action = [&](TaskLockJob job) -> QCoro::Task<int> {
        // Copies the handle out of the job, so that it can be used again after the job has ended.
        finished = job;
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // Another lock's queue is not this job's to block.
        auto elsewhere = second.runFrom<int>(job, "elsewhere", []() -> QCoro::Task<int> { co_return 4; });
        co_return co_await std::move(elsewhere);
    };
    EXPECT_EQ(syncWait(first.run<int>("outer", action)), 4);
    // Once the job has ended its handle no longer holds the lock.
    EXPECT_EQ(syncWait(first.runFrom<int>(finished, "later", []() -> QCoro::Task<int> { co_return 5; })), 5);
}

TEST_F(TaskLockTest, BackgroundYieldGivesUpOnAnEditorThatStaysOpen) {
    // Shortened so that giving up takes a fraction of a second. The lower bound below works out in
    // whole numbers as 348 * 95 / 100 = 330 ms.
    uiYieldLimits().editorWait = std::chrono::milliseconds(300);
    uiYieldLimits().editorPoll = std::chrono::milliseconds(20);
    // Not left again in this test, so the yield can end only by running out of patience; TearDown
    // closes the editor.
    InteractiveWorkGate::enter();
    QElapsedTimer t;
    t.start();
    syncWait(yieldToUi(UiYieldPriority::background));
    // Coarse timers may fire up to 5 % early.
    EXPECT_GE(t.elapsed(), (300 + 48) * 95 / 100);
    EXPECT_LT(t.elapsed(), 5000);
}

TEST_F(TaskLockTest, BackgroundYieldGivesUpWhenTheIdleSlotNeverComes) {
    uiYieldLimits().idleWait = std::chrono::milliseconds(250);
    // Drops the callback it is handed, so no idle slot is ever reported and idleWait has to end
    // the yield.
    setIdleScheduler([](std::function<void()>) {});
    QElapsedTimer t;
    t.start();
    syncWait(yieldToUi(UiYieldPriority::background));
    EXPECT_GE(t.elapsed(), (48 + 250) * 95 / 100);
    EXPECT_LT(t.elapsed(), 5000);
}

TEST_F(TaskLockTest, BackgroundYieldReturnsAtTheIdleSlot) {
    QElapsedTimer t;
    t.start();
    syncWait(yieldToUi(UiYieldPriority::background));
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(t.elapsed(), 45);
    EXPECT_LT(t.elapsed(), 2000);
    // Needs only to return; no time is checked for the interactive priority.
    syncWait(yieldToUi(UiYieldPriority::interactive));
}

TEST(BackgroundTaskActivity, CopyWithClearFlags) {
    BackgroundTaskActivity a;
    a = a.copyWith({.autoSyncRunning = true, .syncProgressPercent = 40, .syncPlanPull = 3, .backupProgressPercent = 45,
                    .backupPhase = BackupPhase::encrypting});
    // The clear flag wins over a value passed with it: 50 is given, yet progress ends at 0. The
    // planned pull count goes from 3 to 0 too, while the running flag and the backup's 45 stay.
    auto cleared = a.copyWith({.syncProgressPercent = 50, .clearSyncProgress = true});
    EXPECT_EQ(cleared.syncProgressPercent, 0);
    EXPECT_EQ(cleared.syncPlanPull, 0);
    EXPECT_TRUE(cleared.autoSyncRunning);
    EXPECT_EQ(cleared.backupProgressPercent, 45);

    // The mirror case: clearing the backup progress also sets the phase back from encrypting to
    // collecting and leaves the sync progress at 40.
    auto backupCleared = a.copyWith({.autoBackupRunning = false, .clearBackupProgress = true});
    EXPECT_FALSE(backupCleared.autoBackupRunning);
    EXPECT_EQ(backupCleared.backupProgressPercent, 0);
    EXPECT_EQ(backupCleared.backupPhase, BackupPhase::collecting);
    EXPECT_EQ(backupCleared.syncProgressPercent, 40);

    // With no field named, the copy equals its source.
    EXPECT_EQ(a.copyWith({}), a);
}

} // namespace
