#pragma once

// Shows where the interface thread is while its event loop stalls. A 1 ms
// timer notes each turn of the loop; a watcher thread samples the interface
// thread every millisecond while a turn is overdue:
// - its scheduler counters (/proc/self/task/<tid>/schedstat): time on a
//   processor, and time runnable but waiting for one, so a stall splits into
//   own work, waiting for a processor (other threads or processes took it)
//   and sleeping (blocked in a wait or in poll);
// - its state letter and kernel wait channel;
// - its call stack, which a signal makes it record itself, and the event the
//   loop delivered last (receiver class and event type).
// Each stall over the threshold becomes one episode with these figures and
// its most frequent stacks.

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velkaris::bench {

class StallProbe {
public:
    struct Episode {
        double ms = 0;          // gap between two turns of the loop
        double onCpuMs = 0;     // the interface thread ran
        double waitCpuMs = 0;   // runnable, waiting for a processor
        double sleepMs = 0;     // the rest: blocked or polling
        int samples = 0;
        std::map<char, int> states;            // state letter -> samples
        std::map<std::string, int> waitChannels; // kernel wait channel -> samples
        std::map<std::string, int> stacks;     // symbolised stack -> samples
        std::string lastEvent;                 // event delivered when the stall began
        qint64 startTurn = 0;                  // the loop's last turn before the stall
    };

    // Stalls shorter than `thresholdMs` are not recorded.
    explicit StallProbe(double thresholdMs = 15);
    ~StallProbe();
    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;

    // Both on the interface thread. Episodes gather over every start and
    // stop until `clear`.
    void start();
    void stop();
    void clear() { m_episodes.clear(); }

    const std::vector<Episode>& episodes() const { return m_episodes; }
    // The sums over all episodes, then the longest `limit` episodes with at
    // most `stacks` stacks each.
    void print(std::FILE* out, int limit = 5, int stacks = 3) const;

private:
    void watch();
    void closeEpisode(qint64 gapNs);

    double m_thresholdMs;
    int m_tid = 0;
    QElapsedTimer m_clock;
    QTimer m_beat;
    std::atomic<qint64> m_lastTurn{0};
    std::atomic<bool> m_running{false};
    std::thread m_watcher;
    std::vector<Episode> m_episodes;
    std::unique_ptr<Episode> m_open;
    QObject* m_eventFilter = nullptr;
    // The gaps the interface thread itself saw, by the turn they began at:
    // the watcher may be kept from a processor too and see a stall end late.
    std::mutex m_gapsMutex;
    std::map<qint64, qint64> m_gaps;
    qint64 m_previousTurn = 0;
    std::size_t m_sessionStart = 0;
};

} // namespace velkaris::bench
