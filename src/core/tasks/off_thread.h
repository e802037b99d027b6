#pragma once

// Runs pure CPU or blocking work (key derivation, key-store calls, file
// crypto) on a short-lived QtConcurrent worker and awaits it on the calling
// thread. The work must not touch providers, notifiers or widgets. A failure
// of the work reaches the awaiting caller as the very exception it threw.
//
// g++ 12 destroys a lambda temporary written inside a co_await expression
// twice. In a coroutine, name the work first:
//     auto work = [pin] { return derive(pin); };
//     auto hash = co_await runOffThread(std::move(work));

#include "shared/utils/background_pool.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace velkaris {

namespace detail {

template <class R> struct OffThreadOutcome {
    using Stored = std::conditional_t<std::is_void_v<R>, bool, R>;
    std::optional<Stored> value;
    std::exception_ptr error;
};

// A future hands out copies of its result. The outcome travels behind a
// pointer, so only the pointer is copied and the value itself is moved out:
// a result of ten thousand rows is neither copied nor freed twice here.
template <class R> using SharedOffThreadOutcome = std::shared_ptr<OffThreadOutcome<R>>;

template <class R> QCoro::Task<R> awaitOffThread(QFuture<SharedOffThreadOutcome<R>> future) {
    SharedOffThreadOutcome<R> out = co_await future;
    if (out->error)
        std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*out->value);
}

// The work with its outcome caught, as a pool runs it.
template <class F> auto catchingOutcome(F work) {
    using R = std::invoke_result_t<F&>;
    return [work = std::move(work)]() mutable {
        auto out = std::make_shared<OffThreadOutcome<R>>();
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                out->value.emplace(true);
            } else {
                out->value.emplace(work());
            }
        } catch (...) {
            out->error = std::current_exception();
        }
        return out;
    };
}

} // namespace detail

// A plain function (not a coroutine): the closure is moved into the worker's
// job here, and only the future crosses into the coroutine.
template <class F> auto runOffThread(F work) -> QCoro::Task<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    QFuture<detail::SharedOffThreadOutcome<R>> future = QtConcurrent::run(detail::catchingOutcome(std::move(work)));
    return detail::awaitOffThread<R>(std::move(future));
}

// The same on the background pool, whose threads give way to the interface
// thread: for the steps of a long job that keep a processor busy (decoding
// and encoding many pictures), so that the job's own threads do not keep the
// interface thread from a processor.
template <class F> auto runOffThreadInBackground(F work) -> QCoro::Task<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    QFuture<detail::SharedOffThreadOutcome<R>> future =
        runInBackground(detail::catchingOutcome(std::move(work)));
    return detail::awaitOffThread<R>(std::move(future));
}

} // namespace velkaris
