#include "features/backup/presentation/backup_reminder_check.h"

#include "core/debug/velkaris_log.h"
#include "core/router/app_router.h"
#include "core/tasks/background_task_lock.h"
#include "core/tasks/interactive_work_gate.h"
#include "core/tasks/ui_yield.h"
#include "features/backup/data/backup_reminder_enabled_notifier.h"
#include "features/backup/data/backup_reminder_logic.h"
#include "features/backup/data/backup_service.h"
#include "features/backup/presentation/backup_reminder_dialog.h"
#include "shared/utils/clock.h"

#include <QTimer>

namespace velkaris {

BackupReminderCheck::BackupReminderCheck(ProviderContainer& container, std::chrono::milliseconds delay)
    : m_container(container), m_delay(delay) {}

void BackupReminderCheck::hostShown(QWidget* host) {
    m_lastHost = host;
    if (m_timerStarted || m_done)
        return;
    m_timerStarted = true;
    QTimer::singleShot(m_delay, this, [this] {
        // The page shown now, which need not be the first one.
        auto checking = maybeShowReminder(m_lastHost);
        Q_UNUSED(checking);
    });
}

QCoro::Task<> BackupReminderCheck::maybeShowReminder(QPointer<QWidget> host) {
    if (!host || m_done || m_showing)
        co_return;
    m_done = true;
    if (!m_container.read(backupReminderEnabledProvider)->state())
        co_return;
    try {
        auto counting = m_container.read(backupServiceProvider)->countEntryCounts(true);
        const BackupEntryCounts counts = co_await std::move(counting);
        if (counts.active + counts.trashed == 0 || !host)
            co_return;
        auto resolving = BackupReminderLogic::resolveLastSuccessfulBackup(
            m_container.read(backupPreferencesProvider), m_container.read(backupRegistryProvider));
        const std::optional<Instant> last = co_await std::move(resolving);
        if (!host || !BackupReminderLogic::isOverdue(last, m_container.read(clockProvider)->now()))
            co_return;
    } catch (...) {
        // The reminder simply does not appear.
        VelkarisLog::w(QStringLiteral("BackupReminder"), QStringLiteral("Backup check failed"),
                       std::current_exception());
        co_return;
    }
    m_showing = true;
    // Never over an open editor: a dialog there would take the keystrokes of
    // the note being typed. It waits until the editor closes and then shows
    // over the page shown at that moment.
    if (InteractiveWorkGate::activeCount() > 0) {
        while (InteractiveWorkGate::activeCount() > 0)
            co_await QCoro::sleepFor(BackgroundTaskLock::kEditorPoll);
        if (m_lastHost)
            host = m_lastHost;
    }
    // After the next frame.
    auto frame = yieldToUi(UiYieldPriority::interactive);
    co_await std::move(frame);
    if (!host) {
        m_showing = false;
        co_return;
    }
    auto asking = showBackupReminderDialog(host);
    const std::optional<BackupReminderDialogResult> result = co_await std::move(asking);
    m_showing = false;
    if (!host || !result)
        co_return;
    if (result->doNotShowAgain)
        m_container.read(backupReminderEnabledProvider)->setEnabled(false);
    if (result->openBackup)
        m_container.read(appRouterProvider)->push(QStringLiteral("/settings/backup"));
}

} // namespace velkaris
