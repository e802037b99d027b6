#include "core/security/crypto_library.h"

#include <openssl/rand.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace velkaris::test {
namespace {

std::atomic<bool> g_exitStarted{false};
std::atomic<int> g_workersReady{0};

// Destroyed as its thread ends, before the crypto library's own per-thread
// destructor: holds that clean-up back until the process exits, then lets it
// go after a delay of its own.
struct EndsDuringExit {
    int delayMicroseconds = 0;
    ~EndsDuringExit() {
        while (!g_exitStarted.load())
            std::this_thread::yield();
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delayMicroseconds);
        while (std::chrono::steady_clock::now() < until) {
        }
    }
};

// Workers that drew random bytes end while the main thread runs the exit
// handlers, their clean-ups spread over the first third of a millisecond.
[[noreturn]] void exitWhileCryptoWorkersEnd() {
    constexpr int kWorkers = 64;
    for (int i = 0; i < kWorkers; ++i) {
        std::thread([i] {
            thread_local EndsDuringExit hold;
            hold.delayMicroseconds = 5 * i;
            unsigned char bytes[16];
            RAND_bytes(bytes, sizeof bytes);
            ++g_workersReady;
        }).detach();
    }
    while (g_workersReady.load() < kWorkers)
        std::this_thread::yield();
    // Registered last, so it runs first.
    std::atexit([] { g_exitStarted = true; });
    std::exit(0);
}

TEST(CryptoLibraryTest, theProcessExitsCleanlyWhileWorkersStillFreeTheirCryptoState) {
    // A fresh process each time, set up by the test main as the application's
    // main sets itself up. Whether a clean-up lands in the middle of the exit
    // handlers is timing; a few rounds make a fault all but certain to show.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int round = 0; round < 12; ++round)
        EXPECT_EXIT(exitWhileCryptoWorkersEnd(), ::testing::ExitedWithCode(0), "") << "round " << round;
}

} // namespace
} // namespace velkaris::test
