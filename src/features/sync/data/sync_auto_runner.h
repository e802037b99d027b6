#pragma once

// Runs the automatic Drive and iCloud syncs that are due, one medium after
// the other, each as a background job behind the task lock with a 25-minute
// limit. The run's cancel handle is published for the home screen, and its
// progress is mirrored into the shared job state that the status label shows.
// An open editor or a round still in progress makes a tick return at once.

#include "core/di/provider_container.h"
#include "core/tasks/background_task_activity.h"
#include "core/tasks/foreground_auto_runner.h"
#include "features/sync/domain/cloud_sync_progress.h"
#include "features/sync/domain/sync_run_result.h"
#include "shared/utils/instant.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>

namespace velkaris {

class SyncAutoRunner : public ForegroundAutoRunner {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPeriod{60};
    // A run's limit, counted from when the task lock starts its job.
    static constexpr std::chrono::seconds kRunLimit{1500};
    static inline const QString kLogTag = QStringLiteral("SyncAutoRunner");
    static inline const QString kDriveJobName = QStringLiteral("gdrive-sync");
    static inline const QString kICloudJobName = QStringLiteral("icloud-sync");

    enum class Medium { gdrive, icloud };

    // Waits the given time; tests drive a clock of their own. Without one a
    // timer is used that stops as soon as the run ends.
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    // Without a container only subclasses (test doubles) are usable.
    explicit SyncAutoRunner(ProviderContainer* container = nullptr, Sleep sleep = {});
    ~SyncAutoRunner() override = default;

    // One round: the Drive tick, then the iCloud tick; `force` skips only the
    // due test. Never throws: a medium's failure is logged by its tick, and
    // anything that escapes one (reading the state or the password) ends the
    // round and is logged here.
    virtual QCoro::Task<> tick(bool force = false);
    bool isRunning() const { return m_running; }

    // Cancels the running automatic sync session, if any and not cancelled
    // already, and in every case clears the sync part of the shared job
    // state at once; the run stops at its next look at the signal and its
    // tick logs it as cancelled.
    void cancelActiveAutoSync();

protected:
    void onForegroundTimer() override { tick(); }

private:
    using Session = std::shared_ptr<CloudSyncSessionController>;

    QCoro::Task<> tickMedium(Medium medium, bool force);
    // From the session check on: every way out clears the status.
    QCoro::Task<> runVisible(Medium medium, Instant tickTime, QString password);
    QCoro::Task<> runLocked(Medium medium, Instant tickTime, QString password);
    QCoro::Task<SyncRunResult> runJob(Medium medium, QString password, Session session);
    void finishSuccessfulRun(Medium medium, Instant tickTime, const SyncRunResult& result);
    void logFailure(Medium medium, const std::exception_ptr& error) const;

    void setAutoSyncVisible(const CloudSyncProgress& progress);
    // Applied one event-loop turn later, only while the run is still shown,
    // and never for a run that was cancelled or timed out.
    void reportSyncProgress(const CloudSyncProgress& progress, const Session& session);
    void clearAutoSyncVisible();
    void publishSession(Session session);

    ProviderContainer* m_container;
    Sleep m_sleep;
    bool m_running = false;
};

// The provider stops the runner's timer when it is disposed.
inline const Provider<SyncAutoRunner> syncAutoRunnerProvider{"syncAutoRunnerProvider", [](Ref& ref) {
    auto runner = std::make_shared<SyncAutoRunner>(&ref.container());
    ref.onDispose([runner] { runner->stopForegroundTimer(); });
    return runner;
}};

} // namespace velkaris
