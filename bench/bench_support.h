#pragma once

// Helpers shared by the benchmarks.

#include "support/test_support.h"

#include <QCoroTask>

#include <chrono>

namespace velkaris::bench {

// Runs `task` on the event loop until it completes and returns its result;
// rethrows its failure. (The test suites' helper, with room for the longest
// benchmark.)
template <class T> T await(QCoro::Task<T> task) {
    return test::syncWait(std::move(task), std::chrono::minutes(10));
}
inline void await(QCoro::Task<> task) { test::syncWait(std::move(task), std::chrono::minutes(10)); }

} // namespace velkaris::bench
