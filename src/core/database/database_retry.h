#pragma once

// Retrying a write that met a locked or busy database: at most four attempts,
// with pauses of 80, 160 and 320 ms between them (on top of SQLite's own busy
// timeout per attempt). The action is run again from its start, so it must be
// one statement or one transaction that leaves nothing behind when it fails.
// Any other failure, and the fourth lock failure, reach the caller unchanged.

#include <QCoroTask>
#include <QCoroTimer>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <type_traits>

namespace velkaris {

// True when the error's text, lower-cased, contains "database is locked",
// "sqlite_busy" or "database table is locked" (SQLite's text for
// SQLITE_LOCKED, a lock held by another statement of the same connection).
bool isDatabaseLockedError(const QString& errorText);
bool isDatabaseLockedError(const std::exception_ptr& error);

// Waits between attempts; replaced in tests to record the pauses.
using RetryDelay = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

namespace detail {
template <class Task> struct TaskValue;
template <class T> struct TaskValue<QCoro::Task<T>> { using type = T; };
} // namespace detail

template <class F, class T = typename detail::TaskValue<std::invoke_result_t<F&>>::type>
QCoro::Task<T> runDatabaseWithRetry(F action, RetryDelay delay = {}) {
    constexpr int attempts = 4;
    for (int attempt = 0;; ++attempt) {
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await action();
                co_return;
            } else {
                co_return co_await action();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (attempt == attempts - 1 || !isDatabaseLockedError(failure))
            std::rethrow_exception(failure);
        const std::chrono::milliseconds pause(80 << attempt);
        if (delay) {
            co_await delay(pause);
        } else {
            co_await QCoro::sleepFor(pause);
        }
    }
}

} // namespace velkaris
