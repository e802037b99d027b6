#pragma once

// Reconciles the stored proofs with the chain, at most once an hour unless forced.

#include "core/di/provider_container.h"
#include "core/tasks/foreground_auto_runner.h"

#include <QTimer>

#include <chrono>

namespace velkaris {

class ProofReconciliationAutoRunner : public ForegroundAutoRunner {
    Q_OBJECT
public:
    // Proofs that just arrived (a restore, a sync) are checked this long
    // after the last arrival, so a burst of merges asks the chain once.
    static constexpr std::chrono::milliseconds requestSoonDelay{5000};

    ProofReconciliationAutoRunner() : ForegroundAutoRunner(std::chrono::seconds(60)) {
        m_soon.setSingleShot(true);
        m_soon.setInterval(requestSoonDelay);
        connect(&m_soon, &QTimer::timeout, this, [this] { tick(true); });
    }
    ~ProofReconciliationAutoRunner() override = default;

    // Never throws to the caller; failures are logged by the runner.
    virtual void tick(bool force = false) { Q_UNUSED(force); }

    // Returns at once: a forced tick follows after the delay, and a request
    // while one is pending starts the delay over.
    void requestSoon() { m_soon.start(); }
    bool isRequestPending() const { return m_soon.isActive(); }

protected:
    void onForegroundTimer() override { tick(); }
    // Tests wait less than the real delay.
    void setRequestSoonDelayForTest(std::chrono::milliseconds delay) { m_soon.setInterval(delay); }

private:
    QTimer m_soon;
};

// The provider stops the runner's timer when it is disposed.
inline const Provider<ProofReconciliationAutoRunner> proofReconciliationAutoRunnerProvider{
    "proofReconciliationAutoRunnerProvider",
    [](Ref& ref) { return makeForegroundAutoRunner<ProofReconciliationAutoRunner>(ref); }};

} // namespace velkaris
