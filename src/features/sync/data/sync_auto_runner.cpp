#include "features/sync/data/sync_auto_runner.h"

#include "core/debug/velkaris_log.h"

namespace velkaris {

void SyncAutoRunner::attachActivity(std::shared_ptr<BackgroundTaskActivityNotifier> activity,
                                    std::shared_ptr<BackgroundSyncSessionNotifier> session) {
    m_activity = std::move(activity);
    m_session = std::move(session);
}

void SyncAutoRunner::cancelActiveAutoSync() {
    if (m_session) {
        const std::shared_ptr<CloudSyncSessionController> running = m_session->state();
        if (running && !running->isCancelled()) {
            running->cancel();
            VelkarisLog::i(QStringLiteral("SyncAutoRunner"), QStringLiteral("Auto sync cancel requested"));
        }
    }
    if (m_activity) {
        BackgroundTaskActivityChanges changes;
        changes.autoSyncRunning = false;
        changes.clearSyncProgress = true;
        m_activity->setState(m_activity->state().copyWith(changes));
    }
}

} // namespace velkaris
