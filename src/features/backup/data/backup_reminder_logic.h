#pragma once

// When a library counts as overdue for a backup: no backup at all, or the
// last one more than 7 days ago.

#include "features/backup/data/backup_preferences.h"
#include "features/backup/data/backup_registry.h"
#include "shared/utils/instant.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace velkaris {

class BackupReminderLogic {
public:
    static constexpr std::int64_t kOverdueAfterMicros = 7LL * 24 * 3600 * 1000000;

    // Exactly 7 days after the last backup is not overdue yet.
    static bool isOverdue(const std::optional<Instant>& lastBackup, Instant now);
    // The recorded last backup; without one, the newest registered file that
    // still exists (its time is then recorded).
    static QCoro::Task<std::optional<Instant>>
    resolveLastSuccessfulBackup(std::shared_ptr<BackupPreferences> prefs,
                                std::shared_ptr<BackupRegistry> registry);
};

} // namespace velkaris
