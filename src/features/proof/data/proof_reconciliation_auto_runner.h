#pragma once

// Reconciles the stored proofs with the chain, at most once an hour unless forced.

#include "core/di/provider_container.h"
#include "core/tasks/foreground_auto_runner.h"

namespace velkaris {

class ProofReconciliationAutoRunner : public ForegroundAutoRunner {
    Q_OBJECT
public:
    ProofReconciliationAutoRunner() : ForegroundAutoRunner(std::chrono::seconds(60)) {}
    ~ProofReconciliationAutoRunner() override = default;

    // Never throws to the caller; failures are logged by the runner.
    virtual void tick(bool force = false) { Q_UNUSED(force); }

protected:
    void onForegroundTimer() override { tick(); }
};

// The provider stops the runner's timer when it is disposed.
inline const Provider<ProofReconciliationAutoRunner> proofReconciliationAutoRunnerProvider{"proofReconciliationAutoRunnerProvider", [](Ref& ref) { return makeForegroundAutoRunner<ProofReconciliationAutoRunner>(ref); }};

} // namespace velkaris
