// Key derivations that run side by side share one memory budget.

#include "core/tasks/completion_signal.h"
#include "features/sync/data/key_derivation_budget.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <map>

using namespace velkaris;
using velkaris::test::pumpEvents;
using velkaris::test::syncWait;

namespace {

// A derivation that runs until the test lets it finish (or fail).
struct HeldDerivations {
    std::map<std::uint32_t, CompletionSignal> release; // by salt's first byte
    std::vector<std::uint32_t> started;
    std::map<std::uint32_t, bool> fails;

    TarvoFileCodec::KeyDerivation derivation() {
        return [this](QString, QByteArray salt, std::uint32_t, std::uint32_t) -> QCoro::Task<QByteArray> {
            const std::uint32_t id = std::uint8_t(salt.at(0));
            started.push_back(id);
            co_await release[id];
            if (fails[id])
                throw std::runtime_error("derivation failed");
            co_return salt;
        };
    }
};

// Counts the derivation as finished however it ends.
QCoro::Task<> deriveCounted(KeyDerivationBudget* budget, HeldDerivations* held, std::uint32_t id,
                            std::uint32_t kib, int* finished) {
    try {
        co_await budget->derive(held->derivation(), QStringLiteral("pw"), QByteArray(1, char(id)), 3, kib);
    } catch (const std::runtime_error&) {
    }
    ++*finished;
}

TEST(KeyDerivationBudgetTest, DerivationsWaitInTurnUntilTheirMemoryFits) {
    KeyDerivationBudget budget(3 * 65536);
    HeldDerivations held;
    held.fails[2] = true;
    std::vector<QCoro::Task<>> tasks;
    int finished = 0;
    const auto start = [&](std::uint32_t id, std::uint32_t kib) {
        held.release[id];
        tasks.push_back(deriveCounted(&budget, &held, id, kib, &finished));
    };
    // Two of the largest a peer may ask for, then a small one behind them:
    // the second and third wait, and the small one does not overtake.
    start(1, 131072);
    start(2, 131072);
    start(3, 2048);
    pumpEvents(20);
    EXPECT_EQ(held.started, std::vector<std::uint32_t>{1});
    EXPECT_EQ(budget.inUseKiB(), 131072u);

    held.release[1].complete();
    pumpEvents(20);
    EXPECT_EQ(held.started, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(budget.inUseKiB(), 131072u + 2048u);
    // A failed derivation gives its memory back too.
    held.release[2].complete();
    held.release[3].complete();
    pumpEvents(20);
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(budget.inUseKiB(), 0u);
    EXPECT_LE(budget.peakKiB(), budget.budgetKiB());

    // Three of this program's own index files fit at once; one larger than
    // the whole budget still runs, alone.
    for (std::uint32_t id : {4u, 5u, 6u})
        start(id, 65536);
    start(7, 4 * 65536);
    pumpEvents(20);
    EXPECT_EQ(held.started.size(), 6u);
    for (std::uint32_t id : {4u, 5u, 6u})
        held.release[id].complete();
    pumpEvents(20);
    EXPECT_EQ(held.started.back(), 7u);
    EXPECT_EQ(budget.inUseKiB(), 4u * 65536u);
    held.release[7].complete();
    for (auto& t : tasks)
        syncWait(std::move(t));
    EXPECT_EQ(budget.inUseKiB(), 0u);
}

} // namespace
