/*
 * Repeats the last reported pair from a timer, so repeats arrive only while the owning thread's
 * event loop runs.
 */
#include "core/tasks/progress_heartbeat.h"

namespace velkaris {

ProgressHeartbeat::ProgressHeartbeat(Report report, std::chrono::milliseconds interval)
    : m_report(std::move(report)) {
    m_timer.setInterval(interval);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (m_report)
            m_report(m_done, m_total);
    });
}

void ProgressHeartbeat::report(int done, int total) {
    m_done = done;
    m_total = total;
    if (m_report)
        m_report(done, total);
    // Starts the full interval afresh, so reports that follow each other faster than it leave no
    // repeat.
    m_timer.start();
}

void ProgressHeartbeat::stop() {
    m_timer.stop();
}

} // namespace velkaris
