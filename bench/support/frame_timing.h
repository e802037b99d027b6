#pragma once

// Timing helpers shared by the benchmarks of drawn screens: samples with
// their percentiles, and the longest time the event loop went without a turn.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTimer>

#include <string>
#include <vector>

namespace velkaris::bench {

// One frame at 60 Hz.
inline constexpr double kFrameBudgetMs = 16;

inline double msSince(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

template <class F> double timeMs(F&& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return msSince(timer);
}

// The calling thread's processor time and its time runnable but kept from
// a processor (by other threads or processes), in nanoseconds since it
// started. A frame's time less both is time blocked (waiting for a lock, a
// page or another thread).
struct ThreadTimes {
    qint64 cpuNs = 0;
    qint64 waitNs = 0;
    static ThreadTimes now();
};

// Times in milliseconds and their nearest-rank percentiles; frames may carry
// how much of them the thread ran and how much it waited for a processor.
class Samples {
public:
    void add(double ms) { m_ms.push_back(ms); }
    void add(double ms, double cpuMs, double waitMs) {
        m_ms.push_back(ms);
        m_cpu.push_back(cpuMs);
        m_wait.push_back(waitMs);
    }
    bool empty() const { return m_ms.empty(); }
    std::size_t size() const { return m_ms.size(); }
    double at(double q) const;
    double p50() const { return at(0.5); }
    double p95() const { return at(0.95); }
    double max() const { return at(1.0); }
    // `<prefix>p50_ms`, `<prefix>p95_ms`, `<prefix>max_ms` and the 95th
    // percentile as a share of `budgetMs` (`<prefix>p95_of_<budget>ms`);
    // with the split, the 95th percentiles of the time on a processor
    // (`<prefix>cpu_p95_ms`) and of the time waiting for one
    // (`<prefix>wait_p95_ms`).
    void report(benchmark::State& state, const std::string& prefix = {},
                double budgetMs = kFrameBudgetMs) const;

private:
    static double percentile(std::vector<double> values, double q);
    std::vector<double> m_ms;
    std::vector<double> m_cpu;
    std::vector<double> m_wait;
};

// The longest gap between two turns of the event loop while the meter runs:
// a 1 ms timer notes each turn, so work that blocks the loop shows as a gap.
class StallMeter {
public:
    StallMeter();
    void start();
    // Stops, counting the time since the last turn, and returns the longest gap.
    double stopMs();
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    QElapsedTimer m_clock;
    QTimer m_beat;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace velkaris::bench
