#pragma once

// Runs background jobs one at a time, in the order they were asked for, and
// never starts one while an editor screen is open.
//
// The lock is not re-entrant: a job's action must never queue another job on
// the same lock, since the inner job would wait for the outer one forever.

#include "core/di/provider_container.h"
#include "core/tasks/completion_signal.h"
#include "core/tasks/interactive_work_gate.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QString>

#include <chrono>
#include <functional>

namespace velkaris {

class BackgroundTaskLock {
public:
    template <class T>
    QCoro::Task<T> run(QString jobName, std::function<QCoro::Task<T>()> action);

    // How often a queued job looks whether the editors have closed.
    static constexpr std::chrono::milliseconds kEditorPoll{100};

private:
    static void assertNotInsideAction();
    void logStart(const QString& jobName);
    void logEnd(const QString& jobName);
    void enterAction(const QString& jobName);
    void leaveAction();

    CompletionSignal m_tail = CompletionSignal::completed();
};

template <class T>
QCoro::Task<T> BackgroundTaskLock::run(QString jobName, std::function<QCoro::Task<T>()> action) {
    assertNotInsideAction();
    // Queue behind the last job before waiting for anything.
    CompletionSignal previous = m_tail;
    CompletionSignal mine;
    m_tail = mine;

    co_await previous;
    while (InteractiveWorkGate::activeCount() > 0) {
        co_await QCoro::sleepFor(kEditorPoll);
    }
    logStart(jobName);
    try {
        enterAction(jobName);
        auto task = action();
        leaveAction();
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            logEnd(jobName);
            mine.complete();
            co_return;
        } else {
            T result = co_await std::move(task);
            logEnd(jobName);
            mine.complete();
            co_return result;
        }
    } catch (...) {
        leaveAction();
        logEnd(jobName);
        mine.complete();
        throw;
    }
}

inline const Provider<BackgroundTaskLock> backgroundTaskLockProvider{
    "backgroundTaskLockProvider", [](Ref&) { return std::make_shared<BackgroundTaskLock>(); }};

} // namespace velkaris
