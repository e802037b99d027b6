#pragma once

// Races a step of a sync run against another awaitable (a time limit, the
// run's abort signal). The race answers as soon as either side finishes; the
// losing side is abandoned and runs on to its end unobserved, so a cancel or a
// time-out answers at once even when storage is stalled.

#include "core/tasks/completion_signal.h"

#include <QCoroTask>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velkaris {

namespace sync_race_detail {

template <class T> struct RaceState {
    CompletionSignal done;
    std::optional<T> value;
    std::exception_ptr error;
    bool otherFirst = false;
};

template <class T> QCoro::Task<> runWork(QCoro::Task<T> work, std::shared_ptr<RaceState<T>> state) {
    try {
        T value = co_await std::move(work);
        if (!state->done.isCompleted()) {
            state->value.emplace(std::move(value));
            state->done.complete();
        }
    } catch (...) {
        if (!state->done.isCompleted()) {
            state->error = std::current_exception();
            state->done.complete();
        }
    }
}

template <class T> QCoro::Task<> runOther(QCoro::Task<> other, std::shared_ptr<RaceState<T>> state) {
    try {
        co_await std::move(other);
    } catch (...) {
    }
    if (!state->done.isCompleted()) {
        state->otherFirst = true;
        state->done.complete();
    }
}

} // namespace sync_race_detail

class SyncRace {
public:
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    // The time-limit side of a race: `sleep` when given (tests drive their own
    // clock), else a timer that also ends when `stop` completes, so a race
    // the work won leaves no sleeping timer behind.
    static QCoro::Task<> timeLimit(std::chrono::milliseconds limit, CompletionSignal stop, Sleep sleep) {
        if (sleep) {
            auto sleeping = sleep(limit);
            co_await std::move(sleeping);
            co_return;
        }
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &timer, [stop] { stop.complete(); });
        timer.start(limit);
        co_await stop;
        timer.stop();
    }

    // The work's result or failure, or none when `other` finished first.
    template <class T>
    static QCoro::Task<std::optional<T>> firstOf(QCoro::Task<T> work, QCoro::Task<> other) {
        auto state = std::make_shared<sync_race_detail::RaceState<T>>();
        QCoro::Task<> a = sync_race_detail::runWork<T>(std::move(work), state);
        QCoro::Task<> b = sync_race_detail::runOther<T>(std::move(other), state);
        const CompletionSignal done = state->done;
        co_await done;
        if (state->otherFirst)
            co_return std::nullopt;
        if (state->error)
            std::rethrow_exception(state->error);
        co_return std::move(state->value);
    }
};

} // namespace velkaris
