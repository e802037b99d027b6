#include "frame_timing.h"

#include <algorithm>
#include <cmath>

namespace velkaris::bench {

double Samples::at(double q) const {
    if (m_ms.empty())
        return 0;
    std::vector<double> sorted = m_ms;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, std::size_t(q * double(sorted.size())))];
}

void Samples::report(benchmark::State& state, const std::string& prefix, double budgetMs) const {
    state.counters[prefix + "p50_ms"] = p50();
    state.counters[prefix + "p95_ms"] = p95();
    state.counters[prefix + "max_ms"] = max();
    state.counters[prefix + "p95_of_" + std::to_string(int(std::lround(budgetMs))) + "ms"] = p95() / budgetMs;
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
    m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_last);
    m_beat.stop();
    return longestMs();
}

} // namespace velkaris::bench
