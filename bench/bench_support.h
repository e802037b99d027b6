#pragma once

// Helpers shared by the benchmarks.

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>

namespace velkaris::bench {

// Runs `task` on the event loop until it completes and returns its result;
// rethrows its failure.
template <class T> T await(QCoro::Task<T> task) {
    std::optional<T> result;
    std::exception_ptr error;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        loop.quit();
    };
    auto started = runner();
    if (!result && !error)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

} // namespace velkaris::bench
