#include "shared/utils/rounds_together.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace velkaris {

namespace {
// Below this many processors the helpers' waiting would take time the
// caller needs.
constexpr int kMinProcessors = 4;
// A thread that waited this many looks in a row lets other threads run
// between its looks.
constexpr int kSpinsBeforeYield = 4000;

void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Parts are numbered through all rounds: part p of round r is ticket
// r × parts + p. Tickets below `open` may be taken; `done` counts the
// tickets whose work has finished.
struct RoundsShared {
    std::atomic<std::int64_t> next{0};
    std::atomic<std::int64_t> open{0};
    std::atomic<std::int64_t> done{0};
    std::atomic<bool> over{false};
};

// Takes and runs one open ticket; false when none is open.
bool runOneTicket(RoundsShared& shared, int parts, const std::function<void(int, int)>& work) {
    std::int64_t ticket = shared.next.load(std::memory_order_relaxed);
    while (ticket < shared.open.load(std::memory_order_acquire)) {
        if (shared.next.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel,
                                              std::memory_order_relaxed)) {
            // A ticket was taken, so the caller still waits for it and
            // `work` lives.
            work(int(ticket / parts), int(ticket % parts));
            shared.done.fetch_add(1, std::memory_order_release);
            return true;
        }
    }
    return false;
}
} // namespace

void waitALook(int& looks) {
    if (++looks < kSpinsBeforeYield)
        spinPause();
    else
        std::this_thread::yield();
}

int roundHelpersAtHand(QThreadPool* pool) {
    const int processors = QThread::idealThreadCount();
    if (processors < kMinProcessors)
        return 0;
    return std::max(0, std::min(pool->maxThreadCount(), processors) - 1);
}

void runRoundsTogether(QThreadPool* pool, int helpers, int rounds, int parts,
                       const std::function<void(int, int)>& work, const std::function<bool(int)>& between) {
    if (rounds <= 0 || parts <= 0)
        return;
    auto shared = std::make_shared<RoundsShared>();
    const std::function<void(int, int)>* const task = &work;
    for (int h = 0; h < std::min(helpers, parts - 1); ++h) {
        pool->start([shared, task, parts] {
            int idle = 0;
            while (!shared->over.load(std::memory_order_acquire)) {
                if (runOneTicket(*shared, parts, *task)) {
                    idle = 0;
                    continue;
                }
                waitALook(idle);
            }
        });
    }
    // However the rounds end, the helpers stop looking.
    struct Over {
        RoundsShared& shared;
        ~Over() { shared.over.store(true, std::memory_order_release); }
    } over{*shared};
    for (int round = 0; round < rounds; ++round) {
        const std::int64_t end = std::int64_t(round + 1) * parts;
        shared->open.store(end, std::memory_order_release);
        while (runOneTicket(*shared, parts, work)) {
        }
        while (shared->done.load(std::memory_order_acquire) < end)
            spinPause();
        if (!between(round))
            break;
    }
}

} // namespace velkaris
