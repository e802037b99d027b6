#include "core/tasks/background_task_lock.h"

#include "core/blockchain/velkaris_debug_print.h"

#include <vector>

namespace velkaris {

namespace {
// The jobs whose actions are starting right now (the synchronous part of
// their first call, before their first await), innermost last: a job of one
// lock may start a job of another. An action that queues a job on its own
// lock while it starts would deadlock.
struct StartingJob {
    const BackgroundTaskLock* lock = nullptr;
    QString name;
};
std::vector<StartingJob> g_taskLockStartingJobs;
} // namespace

void BackgroundTaskLock::refuseNested(const QString& jobName, const TaskLockJob* caller) const {
    for (const StartingJob& starting : g_taskLockStartingJobs) {
        if (starting.lock == this) throw TaskLockReentryError(jobName, starting.name);
    }
    if (caller != nullptr && caller->lock == this && m_holder && m_holder->id == caller->id) {
        throw TaskLockReentryError(jobName, caller->name);
    }
}

void BackgroundTaskLock::logStart(const QString& jobName) {
    velkarisDebugPrint(QStringLiteral("[TaskLock] start ") + jobName);
}

void BackgroundTaskLock::logEnd(const QString& jobName) {
    velkarisDebugPrint(QStringLiteral("[TaskLock] end ") + jobName);
}

TaskLockJob BackgroundTaskLock::enterAction(const QString& jobName) {
    m_holder = TaskLockJob{this, m_nextJobId++, jobName};
    g_taskLockStartingJobs.push_back(StartingJob{this, jobName});
    return *m_holder;
}

void BackgroundTaskLock::leaveStart() {
    if (!g_taskLockStartingJobs.empty()) g_taskLockStartingJobs.pop_back();
}

void BackgroundTaskLock::leaveAction() { m_holder.reset(); }

} // namespace velkaris
