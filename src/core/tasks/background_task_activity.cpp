/*
 * Builds the next activity value from the current one and a set of optional changes, leaving the
 * current one untouched.
 */
#include "core/tasks/background_task_activity.h"

namespace velkaris {

BackgroundTaskActivity BackgroundTaskActivity::copyWith(const BackgroundTaskActivityChanges& c) const {
    BackgroundTaskActivity n = *this;
    // An unset optional keeps the present value, while a set one wins even when it is false, 0 or
    // an empty list: at 40 percent, a change holding 0 gives 0.
    n.autoBackupRunning = c.autoBackupRunning.value_or(autoBackupRunning);
    n.autoSyncRunning = c.autoSyncRunning.value_or(autoSyncRunning);
    // Clearing beats any sync progress or plan values in the same change, which are then ignored;
    // the running flags above still apply.
    if (c.clearSyncProgress) {
        const BackgroundTaskActivity initial;
        n.syncProgressPercent = initial.syncProgressPercent;
        n.syncPhase = initial.syncPhase;
        n.syncPlanPull = n.syncPlanPush = n.syncPlanPeers = 0;
        n.syncPlanIndexOnly = n.syncPlanReady = n.syncPullListingRemote = false;
        n.syncPlanPullEntries.clear();
        n.syncPlanPushEntries.clear();
    } else {
        n.syncProgressPercent = c.syncProgressPercent.value_or(syncProgressPercent);
        n.syncPhase = c.syncPhase.value_or(syncPhase);
        n.syncPlanPull = c.syncPlanPull.value_or(syncPlanPull);
        n.syncPlanPush = c.syncPlanPush.value_or(syncPlanPush);
        n.syncPlanPeers = c.syncPlanPeers.value_or(syncPlanPeers);
        n.syncPlanIndexOnly = c.syncPlanIndexOnly.value_or(syncPlanIndexOnly);
        n.syncPlanReady = c.syncPlanReady.value_or(syncPlanReady);
        n.syncPullListingRemote = c.syncPullListingRemote.value_or(syncPullListingRemote);
        n.syncPlanPullEntries = c.syncPlanPullEntries.value_or(syncPlanPullEntries);
        n.syncPlanPushEntries = c.syncPlanPushEntries.value_or(syncPlanPushEntries);
    }
    if (c.clearBackupProgress) {
        // These two repeat the header's initialisers by hand, so a changed default must be changed
        // here too.
        n.backupProgressPercent = 0;
        n.backupPhase = BackupPhase::collecting;
    } else {
        n.backupProgressPercent = c.backupProgressPercent.value_or(backupProgressPercent);
        n.backupPhase = c.backupPhase.value_or(backupPhase);
    }
    return n;
}

} // namespace velkaris
