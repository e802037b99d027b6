/*
 * Measures where a thread's time goes, condenses collected times into percentiles for the
 * benchmark's counters, and finds the longest pause of an event loop. The processor and waiting
 * figures are reported only if samples were added with them. A stall is measured by calling start,
 * letting the loop run on the same thread, and then calling stopMs.
 */
#include "frame_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace velkaris::bench {

ThreadTimes ThreadTimes::now() {
    ThreadTimes t;
    timespec cpu{};
    // A clock or file that cannot be read leaves its figure at 0.
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
        t.cpuNs = qint64(cpu.tv_sec) * 1000000000 + cpu.tv_nsec;
    // The second figure is the time spent runnable without a processor.
    if (std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
        unsigned long long ran = 0, waited = 0;
        if (std::fscanf(f, "%llu %llu", &ran, &waited) == 2)
            t.waitNs = qint64(waited);
        std::fclose(f);
    }
    return t;
}

double Samples::percentile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // With ten values, q = 0.5 picks index 5, the sixth smallest; q = 1.0 gives 10 and is held to
    // 9, the largest.
    return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))];
}

double Samples::at(double q) const {
    return percentile(m_ms, q);
}

void Samples::report(benchmark::State& state, const std::string& prefix, double budgetMs) const {
    state.counters[prefix + "p50_ms"] = p50();
    state.counters[prefix + "p95_ms"] = p95();
    state.counters[prefix + "max_ms"] = max();
    // A budget of 16 names the counter p95_of_16ms, and a 95th percentile of 12 ms reports 0.75.
    state.counters[prefix + "p95_of_" + std::to_string(int(std::lround(budgetMs))) + "ms"] = p95() / budgetMs;
    if (!m_cpu.empty()) {
        state.counters[prefix + "cpu_p95_ms"] = percentile(m_cpu, 0.95);
        state.counters[prefix + "wait_p95_ms"] = percentile(m_wait, 0.95);
    }
}

StallMeter::StallMeter() {
    m_beat.setInterval(1);
    QObject::connect(&m_beat, &QTimer::timeout, &m_beat, [this] {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    });
}

void StallMeter::start() {
    m_last = 0;
    m_longest = 0;
    m_clock.start();
    m_beat.start();
}

double StallMeter::stopMs() {
    // Work that blocks the loop right up to the stop gets no further beat, so the open gap is
    // counted here: last beat at 10 ms, stop at 60 ms, gap 50 ms.
    m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_last);
    m_beat.stop();
    return longestMs();
}

} // namespace velkaris::bench
