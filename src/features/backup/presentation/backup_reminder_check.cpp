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

#include <QApplication>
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

QCoro::Task<bool> BackupReminderCheck::reminderDue(QPointer<QWidget> host) {
    if (!m_container.read(backupReminderEnabledProvider)->state())
        co_return false;
    try {
        auto counting = m_container.read(backupServiceProvider)->countEntryCounts(true);
        const BackupEntryCounts counts = co_await std::move(counting);
        if (counts.active + counts.trashed == 0 || !host)
            co_return false;
        auto resolving = BackupReminderLogic::resolveLastSuccessfulBackup(
            m_container.read(backupPreferencesProvider), m_container.read(backupRegistryProvider));
        const std::optional<Instant> last = co_await std::move(resolving);
        co_return host && BackupReminderLogic::isOverdue(last, m_container.read(clockProvider)->now());
    } catch (...) {
        // The reminder simply does not appear.
        VelkarisLog::w(QStringLiteral("BackupReminder"), QStringLiteral("Backup check failed"),
                       std::current_exception());
        co_return false;
    }
}

bool BackupReminderCheck::personBusy() const {
    // An open editor: a dialog there would take the keystrokes of the note
    // being typed.
    if (InteractiveWorkGate::activeCount() > 0)
        return true;
    // A dialog that holds the window: a maintenance run, a sync or backup in
    // progress, or a question on the way to one.
    if (QApplication::activeModalWidget())
        return true;
    // A job under the background task lock, with or without a dialog: erasing
    // everything, or an automatic backup that may make the warning moot.
    return m_container.read(backgroundTaskLockProvider)->holder().has_value();
}

QCoro::Task<> BackupReminderCheck::maybeShowReminder(QPointer<QWidget> host) {
    if (!host || m_done || m_showing)
        co_return;
    m_done = true;
    auto checking = reminderDue(host);
    if (!co_await std::move(checking))
        co_return;
    m_showing = true;
    // Never over work in progress. The reminder waits until it is over and
    // then asks again, since the work may have emptied the library or made a
    // backup; it then shows over the page shown at that moment.
    while (personBusy()) {
        while (personBusy())
            co_await QCoro::sleepFor(BackgroundTaskLock::kEditorPoll);
        if (m_lastHost)
            host = m_lastHost;
        auto rechecking = reminderDue(host);
        if (!co_await std::move(rechecking)) {
            m_showing = false;
            co_return;
        }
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
