#pragma once

// Helpers shared by the benchmarks.

#include "support/test_support.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <ctime>

namespace velkaris::bench {

// Runs `task` on the event loop until it completes and returns its result;
// rethrows its failure. (The test suites' helper, with room for the longest
// benchmark.)
template <class T> T await(QCoro::Task<T> task) {
    return test::syncWait(std::move(task), std::chrono::minutes(10));
}
inline void await(QCoro::Task<> task) { test::syncWait(std::move(task), std::chrono::minutes(10)); }

// The longest gap between ticks of a 5 ms timer while `task` runs: how long
// the interface thread was kept from its events at worst.
template <class T> double longestStallMs(QCoro::Task<T> task) {
    QElapsedTimer since;
    since.start();
    double longest = 0;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, &beat, [&] {
        longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
        since.restart();
    });
    beat.start();
    await(std::move(task));
    beat.stop();
    return longest;
}

// The calling thread's own CPU time in milliseconds: what a step costs the
// interface thread, apart from the time other processes take from it on a
// loaded machine.
inline double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// The CPU time of every thread of this process in milliseconds: what a step
// costs with the work it hands to helper threads.
inline double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

} // namespace velkaris::bench
