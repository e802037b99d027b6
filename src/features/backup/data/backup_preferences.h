#pragma once

// The backup settings and the times of the last runs, read from the preference
// store on every call (no cache); a stored value of the wrong type reads as its
// default.

#include "core/di/provider_container.h"
#include "core/settings/periodic_interval.h"
#include "core/settings/preference_store.h"
#include "shared/utils/clock.h"
#include "shared/utils/instant.h"

#include <QString>

#include <memory>
#include <optional>

namespace velkaris {

class BackupPreferences {
public:
    static inline const QString kAutoInterval = QStringLiteral("backup_auto_interval");
    static inline const QString kLastAutoRun = QStringLiteral("backup_last_auto_run_ms");
    static inline const QString kLastSuccess = QStringLiteral("backup_last_success_at_ms");
    static inline const QString kLastExportDir = QStringLiteral("backup_last_export_dir");
    static inline const QString kIncludeTrashed = QStringLiteral("backup_include_trashed");
    static inline const QString kReminderEnabled = QStringLiteral("backup_reminder_enabled");

    BackupPreferences(std::shared_ptr<PreferenceStore> store, std::shared_ptr<Clock> clock);

    PeriodicInterval autoInterval() const;
    void setAutoInterval(PeriodicInterval interval);
    std::optional<Instant> lastAutoRun() const;
    void setLastAutoRun(Instant time);
    std::optional<Instant> lastSuccessfulBackupAt() const;
    void setLastSuccessfulBackupAt(Instant time);
    // Stores `time`, or now when none is given.
    void recordSuccessfulBackup(std::optional<Instant> time = std::nullopt);
    std::optional<QString> lastExportDirectory() const;
    // An empty text removes the key.
    void setLastExportDirectory(const QString& directory);
    bool includeTrashedInExport() const;
    void setIncludeTrashedInExport(bool include);
    bool backupReminderEnabled() const;
    void setBackupReminderEnabled(bool enabled);
    // Removes the six keys above; the registry stays. False when the
    // preference file could not be written.
    bool clearAll();

    // Instants are stored as whole milliseconds since the epoch, rounded down.
    static std::int64_t toStoredMillis(Instant time);

private:
    std::optional<Instant> instantAt(const QString& key) const;

    std::shared_ptr<PreferenceStore> m_store;
    std::shared_ptr<Clock> m_clock;
};

inline const Provider<BackupPreferences> backupPreferencesProvider{
    "backupPreferencesProvider", [](Ref& ref) {
        return std::make_shared<BackupPreferences>(ref.watch(sharedPreferencesProvider),
                                                   ref.watch(clockProvider));
    }};

} // namespace velkaris
