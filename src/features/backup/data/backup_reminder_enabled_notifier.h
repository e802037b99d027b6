#pragma once

// The backup reminder's on/off switch, shared by the reminder and the
// settings page. Starts with the stored value (on when absent).

#include "core/di/notifier.h"
#include "core/di/provider_container.h"
#include "features/backup/data/backup_preferences.h"

#include <memory>

namespace velkaris {

class BackupReminderEnabledNotifier : public ValueNotifier<bool> {
public:
    explicit BackupReminderEnabledNotifier(std::shared_ptr<BackupPreferences> prefs)
        : ValueNotifier<bool>(prefs->backupReminderEnabled()), m_prefs(std::move(prefs)) {}

    // The state first, then the stored preference.
    void setEnabled(bool enabled) {
        setState(enabled);
        m_prefs->setBackupReminderEnabled(enabled);
    }

private:
    std::shared_ptr<BackupPreferences> m_prefs;
};

inline const Provider<BackupReminderEnabledNotifier> backupReminderEnabledProvider{
    "backupReminderEnabledProvider", [](Ref& ref) {
        return std::make_shared<BackupReminderEnabledNotifier>(ref.watch(backupPreferencesProvider));
    }};

} // namespace velkaris
