/*
 * Turns the phase of a Wi-Fi session into a list of timeline steps marked done, active or pending.
 * The phase is mapped to a LanSyncTimelineStep, and the number behind that value is used as an
 * index into a freshly built list. The order of the enum and the order of the list must therefore
 * stay the same.
 */
#include "features/sync/presentation/lan_sync_timeline.h"

#include <QCoreApplication>

namespace velkaris {

LanSyncTimelineStep lanSyncTimelineStepOf(LanSyncPhase phase) {
    switch (phase) {
    case LanSyncPhase::waitingForPeer:
    case LanSyncPhase::connecting:
        return LanSyncTimelineStep::connect;
    case LanSyncPhase::preparing:
    case LanSyncPhase::collecting:
        return LanSyncTimelineStep::collect;
    case LanSyncPhase::encrypting:
        return LanSyncTimelineStep::encrypt;
    case LanSyncPhase::transferring:
        return LanSyncTimelineStep::transfer;
    case LanSyncPhase::merging:
        return LanSyncTimelineStep::merge;
    }
    // Reached only with a value outside the phases above. The switch has no default, so a compiler
    // can warn when a new phase is not handled.
    return LanSyncTimelineStep::connect;
}

QList<ProcessStepData> buildLanSyncTimelineSteps(bool isHost) {
    return {ProcessStepData(isHost ? QCoreApplication::translate("LanSyncTimeline", "Waiting for the other device…")
                                   : QCoreApplication::translate("LanSyncTimeline", "Connecting…")),
            ProcessStepData(QCoreApplication::translate("LanSyncTimeline", "Loading entries…")),
            ProcessStepData(QCoreApplication::translate("LanSyncTimeline", "Encrypting…")),
            ProcessStepData(QCoreApplication::translate("LanSyncTimeline", "Transferring…")),
            ProcessStepData(QCoreApplication::translate("LanSyncTimeline", "Applying changes…"))};
}

QList<ProcessStepData> lanSyncTimelineStepsForProgress(bool isHost, const LanSyncProgress& progress) {
    QList<ProcessStepData> steps = buildLanSyncTimelineSteps(isHost);
    // For encrypting the index is 2: steps 0 and 1 become done, 2 active, 3 and 4 pending.
    const int active = static_cast<int>(lanSyncTimelineStepOf(progress.phase));
    for (int i = 0; i < steps.size(); ++i)
        steps[i] = steps[i].withStatus(i < active    ? ProcessStepStatus::done
                                       : i == active ? ProcessStepStatus::active
                                                     : ProcessStepStatus::pending);
    return steps;
}

} // namespace velkaris
