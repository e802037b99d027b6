#pragma once

// Runs background jobs one at a time, in the order they were asked for, and
// never starts one while an editor screen is open.
//
// The lock is not re-entrant: a job's action must never queue another job on
// the same lock, since the inner job would wait for the outer one forever.
// The lock catches that while the action starts, and at any later point when
// the action hands its TaskLockJob on to `runFrom`.

#include "core/di/provider_container.h"
#include "core/tasks/completion_signal.h"
#include "core/tasks/interactive_work_gate.h"
#include "core/tasks/task_lock_job.h"
#include "core/tasks/task_lock_reentry_error.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace velkaris {

class BackgroundTaskLock {
public:
    // Queues `action` as the job `jobName`.
    template <class T>
    QCoro::Task<T> run(QString jobName, std::function<QCoro::Task<T>()> action);
    // The same for an action that wants to know its job, to hand it on to
    // code that may queue further work (see `runFrom`).
    template <class T>
    QCoro::Task<T> run(QString jobName, std::function<QCoro::Task<T>(TaskLockJob)> action);
    // Queues a job from code that runs inside the job `caller`. When `caller`
    // holds this lock the new job could never start: the call fails at once
    // with TaskLockReentryError and queues nothing. A job of another lock
    // queues as usual.
    template <class T>
    QCoro::Task<T> runFrom(const TaskLockJob& caller, QString jobName, std::function<QCoro::Task<T>()> action);

    // The job whose action is running now, if any.
    std::optional<TaskLockJob> holder() const { return m_holder; }

    // How often a queued job looks whether the editors have closed.
    static constexpr std::chrono::milliseconds kEditorPoll{100};

private:
    template <class T>
    QCoro::Task<T> queue(QString jobName, std::function<QCoro::Task<T>(TaskLockJob)> action);
    // Refuses a job queued by the holder, when `caller` names it.
    void refuseNested(const QString& jobName, const TaskLockJob* caller) const;
    void logStart(const QString& jobName);
    void logEnd(const QString& jobName);
    TaskLockJob enterAction(const QString& jobName);
    void leaveStart();
    void leaveAction();

    CompletionSignal m_tail = CompletionSignal::completed();
    std::optional<TaskLockJob> m_holder;
    std::uint64_t m_nextJobId = 1;
};

template <class T>
QCoro::Task<T> BackgroundTaskLock::run(QString jobName, std::function<QCoro::Task<T>()> action) {
    // The job's own start (before its first await) is the one stretch in which
    // the lock can tell, without being told, that it is being re-entered.
    refuseNested(jobName, nullptr);
    std::function<QCoro::Task<T>(TaskLockJob)> wrapped = [action = std::move(action)](TaskLockJob) {
        return action();
    };
    return queue<T>(std::move(jobName), std::move(wrapped));
}

template <class T>
QCoro::Task<T> BackgroundTaskLock::run(QString jobName, std::function<QCoro::Task<T>(TaskLockJob)> action) {
    refuseNested(jobName, nullptr);
    return queue<T>(std::move(jobName), std::move(action));
}

template <class T>
QCoro::Task<T> BackgroundTaskLock::runFrom(const TaskLockJob& caller, QString jobName,
                                           std::function<QCoro::Task<T>()> action) {
    refuseNested(jobName, &caller);
    std::function<QCoro::Task<T>(TaskLockJob)> wrapped = [action = std::move(action)](TaskLockJob) {
        return action();
    };
    return queue<T>(std::move(jobName), std::move(wrapped));
}

template <class T>
QCoro::Task<T> BackgroundTaskLock::queue(QString jobName, std::function<QCoro::Task<T>(TaskLockJob)> action) {
    // Queue behind the last job before waiting for anything.
    CompletionSignal previous = m_tail;
    CompletionSignal mine;
    m_tail = mine;

    co_await previous;
    while (InteractiveWorkGate::activeCount() > 0) {
        co_await QCoro::sleepFor(kEditorPoll);
    }
    logStart(jobName);
    bool starting = false;
    try {
        const TaskLockJob job = enterAction(jobName);
        starting = true;
        auto task = action(job);
        starting = false;
        leaveStart();
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            leaveAction();
            logEnd(jobName);
            mine.complete();
            co_return;
        } else {
            T result = co_await std::move(task);
            leaveAction();
            logEnd(jobName);
            mine.complete();
            co_return result;
        }
    } catch (...) {
        if (starting) leaveStart();
        leaveAction();
        logEnd(jobName);
        mine.complete();
        throw;
    }
}

inline const Provider<BackgroundTaskLock> backgroundTaskLockProvider{
    "backgroundTaskLockProvider", [](Ref&) { return std::make_shared<BackgroundTaskLock>(); }};

} // namespace velkaris
