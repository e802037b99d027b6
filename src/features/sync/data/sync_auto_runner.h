#pragma once

// Runs the automatic cloud syncs that are due; an open editor or a running pass makes a tick return at once.

#include "core/di/provider_container.h"
#include "core/tasks/foreground_auto_runner.h"

namespace velkaris {

class SyncAutoRunner : public ForegroundAutoRunner {
    Q_OBJECT
public:
    SyncAutoRunner() : ForegroundAutoRunner(std::chrono::seconds(60)) {}
    ~SyncAutoRunner() override = default;

    // Never throws to the caller; failures are logged by the runner.
    virtual void tick(bool force = false) { Q_UNUSED(force); }

protected:
    void onForegroundTimer() override { tick(); }
};

// The provider stops the runner's timer when it is disposed.
inline const Provider<SyncAutoRunner> syncAutoRunnerProvider{"syncAutoRunnerProvider", [](Ref& ref) { return makeForegroundAutoRunner<SyncAutoRunner>(ref); }};

} // namespace velkaris
