/*
 * Checks with real timers that repeated requests merge into a single forced tick, one full delay
 * after the last request.
 */
#include "features/proof/data/proof_reconciliation_auto_runner.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

class RecordingProofRunner : public ProofReconciliationAutoRunner {
public:
    RecordingProofRunner() { setRequestSoonDelayForTest(std::chrono::milliseconds(400)); }
    void tick(bool force) override { ticks.push_back(force); }
    std::vector<bool> ticks;
};

TEST(ProofReconciliationRequest, aBurstOfRequestsGivesOneForcedTickAfterTheLastDelay) {
    EXPECT_EQ(ProofReconciliationAutoRunner::requestSoonDelay, std::chrono::milliseconds(5000));
    RecordingProofRunner runner;
    runner.requestSoon();
    pumpEvents(250);
    runner.requestSoon(); // starts the delay over
    pumpEvents(250);
    // By now 500 ms have passed since the first request but only 250 since the second; without a
    // restart the tick would have come at 400.
    EXPECT_TRUE(runner.ticks.empty());
    EXPECT_TRUE(runner.isRequestPending());
    pumpEvents(300);
    EXPECT_EQ(runner.ticks, std::vector<bool>{true});
    EXPECT_FALSE(runner.isRequestPending());
}

} // namespace
} // namespace velkaris::test
