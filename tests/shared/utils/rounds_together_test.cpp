#include "shared/utils/rounds_together.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <vector>

namespace velkaris {
namespace {

// Round r's parts each add to their own slot what `between` set after the
// round before (r + 1); `between` checks that it sees every part's sum.
struct RoundsLedger {
    explicit RoundsLedger(int parts) : slots(std::size_t(parts), 0), runs(std::size_t(parts)) {}
    std::vector<long> slots;
    std::vector<std::atomic<int>> runs;
    long add = 1;
    int betweens = 0;
    std::atomic<bool> sawEveryPart{true};
};

void runLedger(QThreadPool* pool, int helpers, int rounds, int parts, RoundsLedger& l, int stopAfter = -1) {
    runRoundsTogether(
        pool, helpers, rounds, parts,
        [&](int round, int part) {
            l.slots[std::size_t(part)] += l.add;
            if (l.add != round + 1)
                l.sawEveryPart = false;
            l.runs[std::size_t(part)].fetch_add(1);
        },
        [&](int round) {
            ++l.betweens;
            for (long s : l.slots)
                if (s != long(round + 1) * (round + 2) / 2)
                    l.sawEveryPart = false;
            l.add = round + 2;
            return round != stopAfter;
        });
}

TEST(RoundsTogether, EveryPartRunsOncePerRoundAndBetweenSeesThemAll) {
    QThreadPool pool;
    pool.setMaxThreadCount(6);
    struct Case {
        int helpers, rounds, parts, stopAfter, expectedRounds;
    };
    // Helpers in plenty, none, more than parts; and rounds ended early.
    for (const Case& c : {Case{5, 300, 24, -1, 300}, Case{0, 50, 7, -1, 50}, Case{5, 40, 2, -1, 40},
                          Case{3, 100, 16, 9, 10}}) {
        RoundsLedger l(c.parts);
        runLedger(&pool, c.helpers, c.rounds, c.parts, l, c.stopAfter);
        EXPECT_EQ(l.betweens, c.expectedRounds) << c.parts;
        EXPECT_TRUE(l.sawEveryPart) << c.parts;
        for (const std::atomic<int>& r : l.runs)
            EXPECT_EQ(r.load(), c.expectedRounds) << c.parts;
    }
    pool.waitForDone();
}

TEST(RoundsTogether, APoolWithNoThreadFreeLeavesTheCallerToRunItAll) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore release;
    pool.start([&] { release.acquire(); });
    RoundsLedger l(8);
    runLedger(&pool, 4, 20, 8, l);
    EXPECT_EQ(l.betweens, 20);
    EXPECT_TRUE(l.sawEveryPart);
    for (const std::atomic<int>& r : l.runs)
        EXPECT_EQ(r.load(), 20);
    // The helpers that get the thread now find the rounds over.
    release.release();
    pool.waitForDone();
}

} // namespace
} // namespace velkaris
