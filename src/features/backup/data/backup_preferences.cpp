/*
 * Translates between typed backup settings and the texts, numbers and flags of a preference store,
 * one key per setting. The two run times share one path: both are written as milliseconds and read
 * back through instantAt, which turns a missing or unusable value into none. The clock serves only
 * to date a successful backup. Clearing goes over the same keys that the getters and setters use.
 */
#include "features/backup/data/backup_preferences.h"

#include <limits>

namespace velkaris {

BackupPreferences::BackupPreferences(std::shared_ptr<PreferenceStore> store, std::shared_ptr<Clock> clock)
    : m_store(std::move(store)), m_clock(std::move(clock)) {}

std::int64_t BackupPreferences::toStoredMillis(Instant time) {
    return time.millis();
}

PeriodicInterval BackupPreferences::autoInterval() const {
    return PeriodicIntervalCodec::fromStored(m_store->stringOr(kAutoInterval, QString()));
}

void BackupPreferences::setAutoInterval(PeriodicInterval interval) {
    m_store->setString(kAutoInterval, PeriodicIntervalCodec::storedName(interval));
}

std::optional<Instant> BackupPreferences::instantAt(const QString& key) const {
    if (!m_store->contains(key))
        return std::nullopt;
    // The smallest 64-bit number stands for "no usable number" and comes back when the key exists
    // but holds no integer. So 0 and negative times remain valid stored values.
    const std::int64_t fallback = std::numeric_limits<std::int64_t>::min();
    const std::int64_t ms = m_store->intOr(key, fallback);
    if (ms == fallback)
        return std::nullopt;
    return Instant::fromMillis(ms);
}

std::optional<Instant> BackupPreferences::lastAutoRun() const {
    return instantAt(kLastAutoRun);
}

void BackupPreferences::setLastAutoRun(Instant time) {
    m_store->setInt(kLastAutoRun, toStoredMillis(time));
}

std::optional<Instant> BackupPreferences::lastSuccessfulBackupAt() const {
    return instantAt(kLastSuccess);
}

void BackupPreferences::setLastSuccessfulBackupAt(Instant time) {
    m_store->setInt(kLastSuccess, toStoredMillis(time));
}

void BackupPreferences::recordSuccessfulBackup(std::optional<Instant> time) {
    // value_or evaluates its argument first, so the clock is read even when a time is given.
    setLastSuccessfulBackupAt(time.value_or(m_clock->now()));
}

std::optional<QString> BackupPreferences::lastExportDirectory() const {
    const QString directory = m_store->stringOr(kLastExportDir, QString());
    if (directory.isEmpty())
        return std::nullopt;
    return directory;
}

void BackupPreferences::setLastExportDirectory(const QString& directory) {
    if (directory.isEmpty())
        m_store->remove(kLastExportDir);
    else
        m_store->setString(kLastExportDir, directory);
}

bool BackupPreferences::includeTrashedInExport() const {
    return m_store->boolOr(kIncludeTrashed, true);
}

void BackupPreferences::setIncludeTrashedInExport(bool include) {
    m_store->setBool(kIncludeTrashed, include);
}

bool BackupPreferences::backupReminderEnabled() const {
    return m_store->boolOr(kReminderEnabled, true);
}

void BackupPreferences::setBackupReminderEnabled(bool enabled) {
    m_store->setBool(kReminderEnabled, enabled);
}

bool BackupPreferences::clearAll() {
    bool written = true;
    // Each key is removed even after an earlier removal failed, because remove stands left of &&
    // and runs before written is looked at. One failure makes the result false.
    for (const QString& key :
         {kAutoInterval, kLastAutoRun, kLastSuccess, kLastExportDir, kIncludeTrashed, kReminderEnabled})
        written = m_store->remove(key) && written;
    return written;
}

} // namespace velkaris
