/*
 * Suspends a long loop's coroutine so that the event loop can run. An interactive yield is one
 * zero-length timer; a background yield goes through polling, a settling pause and a signal that
 * an idle event or a timeout completes.
 */
#include "core/tasks/ui_yield.h"

#include "core/tasks/completion_signal.h"
#include "core/tasks/interactive_work_gate.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace velkaris {

namespace {

// An event posted at low priority is delivered after pending input, paint and
// timer work: the closest Qt has to an idle slot.
class IdleEvent : public QEvent {
public:
    explicit IdleEvent(std::function<void()> fn) : QEvent(QEvent::User), m_fn(std::move(fn)) {}
    std::function<void()> m_fn;
};

class IdleReceiver : public QObject {
public:
    bool event(QEvent* e) override {
        if (auto* idle = dynamic_cast<IdleEvent*>(e)) {
            auto fn = std::move(idle->m_fn);
            idle->m_fn = nullptr;
            if (fn) fn();
            return true;
        }
        return QObject::event(e);
    }
};

void postIdle(std::function<void()> fn) {
    static IdleReceiver* receiver = new IdleReceiver();
    QCoreApplication::postEvent(receiver, new IdleEvent(std::move(fn)), Qt::LowEventPriority);
}

IdleScheduler& idleScheduler() {
    static IdleScheduler scheduler = &postIdle;
    return scheduler;
}

} // namespace

UiYieldLimits& uiYieldLimits() {
    static UiYieldLimits limits;
    return limits;
}

void setIdleScheduler(IdleScheduler scheduler) { idleScheduler() = scheduler ? std::move(scheduler) : &postIdle; }

QCoro::Task<> yieldToUi(UiYieldPriority priority) {
    if (priority == UiYieldPriority::interactive) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return;
    }
    const UiYieldLimits limits = uiYieldLimits();
    QElapsedTimer waited;
    waited.start();
    while (InteractiveWorkGate::activeCount() > 0) {
        // Tested only between polls: with 60000 and 100 ms, the wait ends at the first check past
        // 60000.
        if (waited.elapsed() > limits.editorWait.count()) break;
        co_await QCoro::sleepFor(limits.editorPoll);
    }
    co_await QCoro::sleepFor(limits.settle);

    // The idle callback and the timeout race for one signal, and the later complete() finds it
    // done and returns. Both closures share its state, so an idle callback that runs after this
    // coroutine has ended still finds it alive. Waiters resume on a later turn, so the timer is
    // not destroyed inside its own timeout.
    CompletionSignal idle;
    idleScheduler()([idle] { idle.complete(); });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &timeout, [idle] { idle.complete(); });
    timeout.start(limits.idleWait);
    co_await idle;
}

} // namespace velkaris
