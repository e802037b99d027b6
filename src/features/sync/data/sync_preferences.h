#pragma once

// The schedules of the automatic Drive and iCloud syncs and the start of each
// medium's last successful automatic run, read from the preference store on
// every call (no cache). An unknown schedule text reads as none.

#include "core/di/provider_container.h"
#include "core/settings/periodic_interval.h"
#include "core/settings/preference_store.h"
#include "shared/utils/instant.h"

#include <QString>

#include <memory>
#include <optional>

namespace velkaris {

class SyncPreferences {
public:
    static inline const QString kGdriveAutoInterval = QStringLiteral("sync_gdrive_auto_interval");
    static inline const QString kIcloudAutoInterval = QStringLiteral("sync_icloud_auto_interval");
    static inline const QString kGdriveLastAutoRun = QStringLiteral("sync_gdrive_last_auto_run_ms");
    static inline const QString kIcloudLastAutoRun = QStringLiteral("sync_icloud_last_auto_run_ms");

    explicit SyncPreferences(std::shared_ptr<PreferenceStore> store);

    PeriodicInterval gdriveAutoInterval() const;
    PeriodicInterval icloudAutoInterval() const;
    void setGdriveAutoInterval(PeriodicInterval interval);
    void setIcloudAutoInterval(PeriodicInterval interval);

    // Stored as whole milliseconds since the epoch, rounded down.
    std::optional<Instant> gdriveLastAutoRun() const;
    std::optional<Instant> icloudLastAutoRun() const;
    void setGdriveLastAutoRun(Instant time);
    void setIcloudLastAutoRun(Instant time);

    // Removes the Drive schedule and last run, then the iCloud ones. False
    // when the preference file could not be written.
    bool clearAll();
    // Switches both schedules off, writing only those that were on; true
    // when at least one was.
    bool disableAllAutoSync();

private:
    PeriodicInterval intervalAt(const QString& key) const;
    std::optional<Instant> instantAt(const QString& key) const;

    std::shared_ptr<PreferenceStore> m_store;
};

inline const Provider<SyncPreferences> syncPreferencesProvider{
    "syncPreferencesProvider",
    [](Ref& ref) { return std::make_shared<SyncPreferences>(ref.watch(sharedPreferencesProvider)); }};

} // namespace velkaris
