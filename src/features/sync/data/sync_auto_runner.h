#pragma once

// Runs the automatic cloud syncs that are due; an open editor or a running pass makes a tick return at once.

#include "core/di/provider_container.h"
#include "core/tasks/background_task_activity.h"
#include "core/tasks/foreground_auto_runner.h"

namespace velkaris {

class SyncAutoRunner : public ForegroundAutoRunner {
    Q_OBJECT
public:
    SyncAutoRunner() : ForegroundAutoRunner(std::chrono::seconds(60)) {}
    ~SyncAutoRunner() override = default;

    // Never throws to the caller; failures are logged by the runner.
    virtual void tick(bool force = false) { Q_UNUSED(force); }

    // The shared job state the runner publishes to and the handle of its
    // running session.
    void attachActivity(std::shared_ptr<BackgroundTaskActivityNotifier> activity,
                        std::shared_ptr<BackgroundSyncSessionNotifier> session);

    // Cancels the running automatic sync session, if any and not cancelled
    // already, and in every case clears the sync part of the shared job
    // state at once; the session stops at its next look at the signal.
    void cancelActiveAutoSync();

protected:
    void onForegroundTimer() override { tick(); }

private:
    std::shared_ptr<BackgroundTaskActivityNotifier> m_activity;
    std::shared_ptr<BackgroundSyncSessionNotifier> m_session;
};

// The provider stops the runner's timer when it is disposed.
inline const Provider<SyncAutoRunner> syncAutoRunnerProvider{"syncAutoRunnerProvider", [](Ref& ref) {
    auto runner = makeForegroundAutoRunner<SyncAutoRunner>(ref);
    runner->attachActivity(ref.watch(backgroundTaskActivityProvider), ref.watch(backgroundSyncSessionProvider));
    return runner;
}};

} // namespace velkaris
