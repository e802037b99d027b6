/*
 * Finds event loop stalls from two sides and joins the results. On the interface thread a timer
 * records the gaps between turns; a watcher thread polls the last turn and, once it is overdue,
 * samples counters, state and stack into an open episode. Both key a stall by the clock value of
 * the turn before it, which lets stop() match them after joining the watcher. The watcher owns the
 * episodes while it runs, so they may be read only after stop(). Stacks pass through file-wide
 * buffers filled by a signal handler, so one probe can run at a time.
 */
#include "stall_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <fstream>
#include <sstream>
#include <sys/syscall.h>
#include <unistd.h>

namespace velkaris::bench {

namespace {

// One stack at a time: the watcher asks, the interface thread's signal
// handler fills it, the watcher reads it.
constexpr int kMaxFrames = 48;
// File-wide because a signal handler gets no pointer to a probe.
void* g_frames[kMaxFrames];
std::atomic<int> g_depth{0};
std::atomic<bool> g_filled{false};

const int kSampleSignal = SIGRTMIN + 5;

// The signal can land between a failed call and the reading of its errno, hence the save and
// restore. The release store comes last: a watcher that sees g_filled set also sees the frames and
// the depth.
void recordStack(int) {
    const int saved = errno;
    g_depth.store(backtrace(g_frames, kMaxFrames), std::memory_order_relaxed);
    g_filled.store(true, std::memory_order_release);
    errno = saved;
}

// The event delivered last on the interface thread (class names are static
// strings, so the watcher may read them any time).
std::atomic<const char*> g_lastReceiver{nullptr};
std::atomic<int> g_lastEventType{0};

// Installed on the application, it runs before the receiver does, so while a handler blocks, the
// stored pair still names the latest event delivered, nested ones included.
class LastEventFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* receiver, QEvent* event) override {
        g_lastReceiver.store(receiver->metaObject()->className(), std::memory_order_relaxed);
        g_lastEventType.store(int(event->type()), std::memory_order_relaxed);
        return false;
    }
};

// Running totals for the thread; only the difference of two readings says anything about a stall.
struct SchedStat {
    qint64 runNs = 0;
    qint64 waitNs = 0;
};

// An unreadable file leaves both totals at 0.
SchedStat readSchedStat(int tid) {
    SchedStat s;
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    in >> s.runNs >> s.waitNs;
    return s;
}

char readState(int tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The thread's name stands in parentheses and may itself hold spaces or ")", so the last one
    // is sought. In "12 (a) b) S 1" the state S is two characters after it.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

std::string readWaitChannel(int tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/wchan");
    std::string text;
    std::getline(in, text);
    return text.empty() ? std::string("-") : text;
}

// "lib.so(_ZN...+0x12) [0x...]" -> the demangled function, or the library
// and offset where no symbol is known.
std::string frameName(const char* line) {
    const std::string text(line);
    const auto open = text.find('(');
    const auto plus = text.find('+', open);
    const auto close = text.find(')', open);
    std::string lib = text.substr(0, open);
    lib = lib.substr(lib.rfind('/') == std::string::npos ? 0 : lib.rfind('/') + 1);
    if (open == std::string::npos || close == std::string::npos)
        return text;
    // "/usr/lib/libx.so(_Z3barv+0x12) [0x7f]" gives "bar()". With "(+0x12)" there is nothing
    // between the parenthesis and the plus, so the result is "libx.so(+0x12)".
    if (plus != std::string::npos && plus > open + 1 && plus < close) {
        const std::string mangled = text.substr(open + 1, plus - open - 1);
        int status = 0;
        char* demangled = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
        // A plain C name does not demangle and is kept as it stands. The demangled buffer is
        // allocated by the call and must be freed here.
        std::string name = status == 0 && demangled ? demangled : mangled;
        std::free(demangled);
        if (name.size() > 140) {
            name.resize(137);
            name.append("...");
        }
        return name;
    }
    return lib + text.substr(open, close - open + 1);
}

std::string eventTypeName(int type) {
    switch (type) {
    case QEvent::Timer:
        return "Timer";
    case QEvent::MetaCall:
        return "MetaCall (queued call)";
    case QEvent::FutureCallOut:
        return "FutureCallOut (future finished)";
    case QEvent::DeferredDelete:
        return "DeferredDelete";
    case QEvent::UpdateRequest:
        return "UpdateRequest (paint)";
    case QEvent::SockAct:
        return "SockAct";
    default:
        return "type " + std::to_string(type);
    }
}

} // namespace

// The timer is the lambda's context, so the beat runs on the thread the probe was made on; that
// must be the interface thread.
StallProbe::StallProbe(double thresholdMs) : m_thresholdMs(thresholdMs) {
    m_beat.setInterval(1);
    m_beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_beat, &QTimer::timeout, &m_beat, [this] {
        const qint64 now = m_clock.nsecsElapsed();
        // With a threshold of 15 ms, turns at 100 and 140 ms store a gap of 40 ms under the key
        // 100 ms, both in nanoseconds.
        if (now - m_previousTurn >= qint64(m_thresholdMs * 1e6)) {
            const std::lock_guard<std::mutex> lock(m_gapsMutex);
            m_gaps[m_previousTurn] = now - m_previousTurn;
        }
        m_previousTurn = now;
        // The same value as m_previousTurn, so the watcher's startTurn equals the key in m_gaps
        // exactly.
        m_lastTurn.store(now, std::memory_order_release);
    });
}

StallProbe::~StallProbe() { stop(); }

void StallProbe::start() {
    // A second start must first join the old watcher: assigning to a thread that is still joinable
    // ends the program.
    stop();
    m_open.reset();
    // The kernel's id of the calling thread, used for the /proc paths and the signal.
    m_tid = int(syscall(SYS_gettid));
    // The first call loads the unwinder; not inside the signal handler.
    void* warm[4];
    backtrace(warm, 4);
    struct sigaction action {};
    action.sa_handler = recordStack;
    // Lets restartable system calls resume after a sample instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // stop() leaves the handler installed: a signal sent late may still be pending, and the
    // default action of a real-time signal ends the process.
    sigaction(kSampleSignal, &action, nullptr);
    m_eventFilter = new LastEventFilter;
    QCoreApplication::instance()->installEventFilter(m_eventFilter);
    {
        const std::lock_guard<std::mutex> lock(m_gapsMutex);
        m_gaps.clear();
    }
    // Turn times begin at zero again with each start, so stop() may match only the episodes from
    // this index on.
    m_sessionStart = m_episodes.size();
    m_clock.start();
    m_previousTurn = 0;
    m_lastTurn.store(0);
    // Set before the thread starts, or watch() could find it false and end at once.
    m_running.store(true);
    m_beat.start();
    m_watcher = std::thread([this] { watch(); });
}

void StallProbe::stop() {
    if (!m_running.exchange(false))
        return;
    m_beat.stop();
    // The beat cannot record the turn that called stop(), so its length is taken here.
    const qint64 end = m_clock.nsecsElapsed();
    {
        const std::lock_guard<std::mutex> lock(m_gapsMutex);
        if (end - m_previousTurn >= qint64(m_thresholdMs * 1e6))
            m_gaps[m_previousTurn] = end - m_previousTurn;
    }
    // After the join no other thread touches the gaps or the episodes, so the rest needs no lock.
    m_watcher.join();
    delete m_eventFilter;
    m_eventFilter = nullptr;
    // Each sampled stall takes its length from the interface thread's own
    // record; one the watcher saw end late is cut to it.
    for (std::size_t i = m_sessionStart; i < m_episodes.size(); ++i) {
        Episode& e = m_episodes[i];
        const auto gap = m_gaps.find(e.startTurn);
        if (gap == m_gaps.end())
            continue;
        e.ms = double(gap->second) / 1e6;
        // A gap of 40 ms with 25 running and 5 waiting leaves 10 asleep. The counters are read a
        // little off the gap's ends and may add up to more than it, hence the floor at zero.
        e.sleepMs = std::max(0.0, e.ms - e.onCpuMs - e.waitCpuMs);
        // Taking out the matched gaps leaves just the unsampled ones for the next loop.
        m_gaps.erase(gap);
    }
    // Stalls the watcher did not sample (it had no processor either).
    for (const auto& [startTurn, gapNs] : m_gaps) {
        // The split stays at zero, so these stalls add to the printed count but not to its three
        // sums.
        Episode e;
        e.ms = double(gapNs) / 1e6;
        e.startTurn = startTurn;
        e.lastEvent = "not sampled";
        m_episodes.push_back(std::move(e));
    }
    // A turn may be timed just before the watcher finds it overdue and so end slightly under the
    // threshold. Such an episode has no gap and goes here; earlier sessions are not touched.
    m_episodes.erase(std::remove_if(m_episodes.begin() + std::ptrdiff_t(m_sessionStart), m_episodes.end(),
                                    [this](const Episode& e) { return e.ms < m_thresholdMs; }),
                     m_episodes.end());
}

void StallProbe::watch() {
    const qint64 thresholdNs = qint64(m_thresholdMs * 1e6);
    qint64 seenTurn = m_lastTurn.load();
    // The baseline for the open turn; it is taken when the watcher notices the turn, up to a
    // polling interval or more after it.
    SchedStat atTurn = readSchedStat(m_tid);
    while (m_running.load()) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        const qint64 turn = m_lastTurn.load(std::memory_order_acquire);
        if (turn != seenTurn) {
            if (m_open) {
                const SchedStat now = readSchedStat(m_tid);
                m_open->onCpuMs = double(now.runNs - atTurn.runNs) / 1e6;
                m_open->waitCpuMs = double(now.waitNs - atTurn.waitNs) / 1e6;
                closeEpisode(turn - seenTurn);
            }
            seenTurn = turn;
            atTurn = readSchedStat(m_tid);
            continue;
        }
        // For a turn at 100 ms and a threshold of 15 ms, sampling begins at 115 ms.
        if (m_clock.nsecsElapsed() - turn < thresholdNs)
            continue;
        if (!m_open) {
            m_open = std::make_unique<Episode>();
            m_open->startTurn = turn;
            const char* receiver = g_lastReceiver.load();
            m_open->lastEvent =
                std::string(receiver ? receiver : "?") + " / " + eventTypeName(g_lastEventType.load());
        }
        Episode& e = *m_open;
        ++e.samples;
        ++e.states[readState(m_tid)];
        ++e.waitChannels[readWaitChannel(m_tid)];
        // Cleared before the signal goes out; a value left from the last sample would let the
        // watcher read the frames while the handler writes them.
        g_filled.store(false);
        // Addresses the one thread; a signal to the process could be handled on another.
        syscall(SYS_tgkill, getpid(), m_tid, kSampleSignal);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        // The handler may be slow to run if the thread has no processor or is in an
        // uninterruptible wait, so the wait ends after 20 ms, or sooner if the loop turns.
        while (!g_filled.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline &&
               m_lastTurn.load() == turn)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        // State and wait channel are already counted, so an episode can have more samples than
        // stacks.
        if (!g_filled.load(std::memory_order_acquire))
            continue;
        const int depth = g_depth.load();
        // Symbols are looked up here and not in the handler because this allocates. The lines
        // share one block, which a single free releases.
        char** lines = backtrace_symbols(g_frames, depth);
        std::ostringstream stack;
        // Frame 0 is the handler, frame 1 the signal trampoline.
        for (int i = 2, shown = 0; i < depth && shown < 16; ++i, ++shown)
            stack << "      " << frameName(lines[i]) << "\n";
        std::free(lines);
        // The text is the key, so samples with the same printed frames add to one count.
        ++e.stacks[stack.str()];
    }
    // A stall still open when the probe stops ends there.
    if (m_open) {
        const SchedStat now = readSchedStat(m_tid);
        m_open->onCpuMs = double(now.runNs - atTurn.runNs) / 1e6;
        m_open->waitCpuMs = double(now.waitNs - atTurn.waitNs) / 1e6;
        // Ends at the watcher's clock for now; stop() puts the interface thread's gap in its place
        // if it recorded one.
        closeEpisode(m_clock.nsecsElapsed() - seenTurn);
    }
}

// Needs an open episode; emptying m_open lets the next overdue turn begin a new one.
void StallProbe::closeEpisode(qint64 gapNs) {
    Episode e = std::move(*m_open);
    m_open.reset();
    e.ms = double(gapNs) / 1e6;
    e.sleepMs = std::max(0.0, e.ms - e.onCpuMs - e.waitCpuMs);
    m_episodes.push_back(std::move(e));
}

void StallProbe::print(std::FILE* out, int limit, int stacks) const {
    // Pointers are sorted, so the episodes keep their own order. They hold only while m_episodes
    // is unchanged.
    std::vector<const Episode*> sorted;
    for (const Episode& e : m_episodes)
        sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](const Episode* a, const Episode* b) { return a->ms > b->ms; });
    // Summed over all episodes, including those that `limit` keeps from being listed.
    double onCpu = 0, waiting = 0, sleeping = 0;
    for (const Episode& e : m_episodes) {
        onCpu += e.onCpuMs;
        waiting += e.waitCpuMs;
        sleeping += e.sleepMs;
    }
    std::fprintf(out,
                 "  stall probe: %zu stalls over %.0f ms; together on a processor %.1f ms, runnable but waiting "
                 "for one %.1f ms, sleeping %.1f ms\n",
                 sorted.size(), m_thresholdMs, onCpu, waiting, sleeping);
    for (int i = 0; i < int(sorted.size()) && i < limit; ++i) {
        const Episode& e = *sorted[std::size_t(i)];
        std::fprintf(out,
                     "  stall %.1f ms: on a processor %.1f ms, runnable but waiting for one %.1f ms, "
                     "sleeping %.1f ms; last event %s\n",
                     e.ms, e.onCpuMs, e.waitCpuMs, e.sleepMs, e.lastEvent.c_str());
        // Twelve samples in state R and three in S print as "Rx12 Sx3".
        std::string states;
        for (const auto& [state, n] : e.states)
            states += std::string(1, state) + "x" + std::to_string(n) + " ";
        std::string channels;
        for (const auto& [channel, n] : e.waitChannels)
            channels += channel + "x" + std::to_string(n) + " ";
        std::fprintf(out, "    samples %d, states %s, wait channels %s\n", e.samples, states.c_str(),
                     channels.c_str());
        // The map is ordered by stack text, so the counts are copied out to rank the most frequent
        // first.
        std::vector<std::pair<int, const std::string*>> ranked;
        for (const auto& [stack, n] : e.stacks)
            ranked.emplace_back(n, &stack);
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (int s = 0; s < int(ranked.size()) && s < stacks; ++s)
            std::fprintf(out, "    stack seen %d times:\n%s", ranked[std::size_t(s)].first,
                         ranked[std::size_t(s)].second->c_str());
    }
}

} // namespace velkaris::bench
