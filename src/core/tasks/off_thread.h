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

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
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

template <class R> QCoro::Task<R> awaitOffThread(QFuture<OffThreadOutcome<R>> future) {
    OffThreadOutcome<R> out = co_await future;
    if (out.error)
        std::rethrow_exception(out.error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*out.value);
}

} // namespace detail

// A plain function (not a coroutine): the closure is moved into the worker's
// job here, and only the future crosses into the coroutine.
template <class F> auto runOffThread(F work) -> QCoro::Task<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    QFuture<detail::OffThreadOutcome<R>> future = QtConcurrent::run([work = std::move(work)]() mutable {
        detail::OffThreadOutcome<R> out;
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                out.value.emplace(true);
            } else {
                out.value.emplace(work());
            }
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    });
    return detail::awaitOffThread<R>(std::move(future));
}

} // namespace velkaris
