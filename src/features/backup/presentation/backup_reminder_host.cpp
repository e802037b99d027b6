/*
 * Reports each show event of the hosted page to the reminder check, if a container was given.
 */
#include "features/backup/presentation/backup_reminder_host.h"

#include "features/backup/presentation/backup_reminder_check.h"

namespace velkaris {

void BackupReminderHost::showEvent(QShowEvent* event) {
    PageHost::showEvent(event);
    if (m_container)
        m_container->read(backupReminderCheckProvider)->hostShown(this);
}

} // namespace velkaris
