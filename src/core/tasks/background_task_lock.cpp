#include "core/tasks/background_task_lock.h"

#include "core/blockchain/velkaris_debug_print.h"

#include <cassert>

namespace velkaris {

namespace {
// The job whose action is being entered right now. An action that queues a
// job on a lock while it starts would deadlock; debug builds stop there.
const QString* g_enteringJob = nullptr;
} // namespace

void BackgroundTaskLock::assertNotInsideAction() {
    // The lock is not re-entrant: a job's action queued another job on it.
    assert(g_enteringJob == nullptr && "BackgroundTaskLock::run called from inside a job's action");
}

void BackgroundTaskLock::logStart(const QString& jobName) {
    velkarisDebugPrint(QStringLiteral("[TaskLock] start ") + jobName);
}

void BackgroundTaskLock::logEnd(const QString& jobName) {
    velkarisDebugPrint(QStringLiteral("[TaskLock] end ") + jobName);
}

void BackgroundTaskLock::enterAction(const QString& jobName) { g_enteringJob = &jobName; }

void BackgroundTaskLock::leaveAction() { g_enteringJob = nullptr; }

} // namespace velkaris
