/*
 * Turns the phase of a sync run into the states of the steps on display. Each call builds fresh
 * steps, finds the active one from the phase and marks the others by their position around it, so
 * nothing carries over from an earlier report.
 */
#include "cloud_sync_timeline.h"

namespace velkaris {

QList<ProcessStepData> CloudSyncTimeline::buildSteps() {
    // The order must match the Step enum, whose values stepsForProgress uses as list positions.
    return {ProcessStepData(tr("Comparing indices…")),   ProcessStepData(tr("Loading entries…")),
            ProcessStepData(tr("Encrypting…")),          ProcessStepData(tr("Uploading changes…")),
            ProcessStepData(tr("Downloading changes…")), ProcessStepData(tr("Updating sync index…"))};
}

CloudSyncTimeline::Step CloudSyncTimeline::stepOf(CloudSyncPhase phase) {
    switch (phase) {
    case CloudSyncPhase::planning:
        return Step::plan;
    case CloudSyncPhase::collecting:
        return Step::collect;
    case CloudSyncPhase::encrypting:
        return Step::encrypt;
    case CloudSyncPhase::pushing:
        return Step::push;
    case CloudSyncPhase::pulling:
        return Step::pull;
    case CloudSyncPhase::finalizing:
        return Step::finalize;
    }
    // Reached only for a value outside the cases above.
    return Step::plan;
}

QList<ProcessStepData> CloudSyncTimeline::stepsForProgress(const CloudSyncProgress& progress) {
    QList<ProcessStepData> steps = buildSteps();
    // Pushing gives 3: steps 0 to 2 are done, 3 is active, 4 and 5 are pending. Finalizing gives
    // 5, so the last step stays active and is not marked done.
    const int active = static_cast<int>(stepOf(progress.phase));
    for (int i = 0; i < steps.size(); ++i)
        steps[i] = steps[i].withStatus(i < active    ? ProcessStepStatus::done
                                       : i == active ? ProcessStepStatus::active
                                                     : ProcessStepStatus::pending);
    return steps;
}

} // namespace velkaris
