#pragma once

// Writes an automatic backup when its interval is due.

#include "core/di/provider_container.h"
#include "core/tasks/foreground_auto_runner.h"

namespace velkaris {

class BackupAutoRunner : public ForegroundAutoRunner {
    Q_OBJECT
public:
    BackupAutoRunner() : ForegroundAutoRunner(std::chrono::seconds(60)) {}
    ~BackupAutoRunner() override = default;

    // Never throws to the caller; failures are logged by the runner.
    virtual void tick() {}

protected:
    void onForegroundTimer() override { tick(); }
};

// The provider stops the runner's timer when it is disposed.
inline const Provider<BackupAutoRunner> backupAutoRunnerProvider{"backupAutoRunnerProvider", [](Ref& ref) { return makeForegroundAutoRunner<BackupAutoRunner>(ref); }};

} // namespace velkaris
