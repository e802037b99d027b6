#pragma once

// A long job's progress reports, repeated while one of its steps takes longer
// than the screen that shows them may go without hearing from the job (a
// large picture to re-encode, a write that waits for a busy disk). The job
// reports through `report`; from its first report on, the last values are
// repeated every interval after the latest report, until the heartbeat is
// destroyed or stopped.

#include <QTimer>

#include <chrono>
#include <functional>

namespace velkaris {

class ProgressHeartbeat {
public:
    using Report = std::function<void(int done, int total)>;
    // Well below the quarter second within which a running job must be heard.
    static constexpr std::chrono::milliseconds kDefaultInterval{150};

    explicit ProgressHeartbeat(Report report, std::chrono::milliseconds interval = kDefaultInterval);

    // Passes the values on and starts the interval again.
    void report(int done, int total);
    void stop();

private:
    Report m_report;
    int m_done = 0;
    int m_total = 0;
    QTimer m_timer;
};

} // namespace velkaris
