/*
 * Maps the sync schedules and last-run times onto keys of the shared preference store. Two private
 * readers turn stored text and integers into typed values, and the public getters differ only in
 * the key they pass. The setters write the matching form, so each pair must agree on key and
 * encoding.
 */
#include "features/sync/data/sync_preferences.h"

#include <limits>

namespace velkaris {

SyncPreferences::SyncPreferences(std::shared_ptr<PreferenceStore> store) : m_store(std::move(store)) {}

PeriodicInterval SyncPreferences::intervalAt(const QString& key) const {
    // A value of another type counts as an unknown text.
    return PeriodicIntervalCodec::fromStored(m_store->stringOr(key, QString()));
}

std::optional<Instant> SyncPreferences::instantAt(const QString& key) const {
    // A value of another type reads as absent.
    constexpr std::int64_t kAbsent = std::numeric_limits<std::int64_t>::min();
    // The smallest 64-bit value marks absence because 0 is a real time: a stored 0 gives the
    // epoch, a missing key gives nullopt.
    const std::int64_t ms = m_store->intOr(key, kAbsent);
    if (ms == kAbsent)
        return std::nullopt;
    return Instant::fromMillis(ms);
}

PeriodicInterval SyncPreferences::gdriveAutoInterval() const {
    return intervalAt(kGdriveAutoInterval);
}

PeriodicInterval SyncPreferences::icloudAutoInterval() const {
    return intervalAt(kIcloudAutoInterval);
}

// The text written here is what intervalAt later gives to fromStored, so changing a stored name
// would orphan schedules already saved.
void SyncPreferences::setGdriveAutoInterval(PeriodicInterval interval) {
    m_store->setString(kGdriveAutoInterval, PeriodicIntervalCodec::storedName(interval));
}

void SyncPreferences::setIcloudAutoInterval(PeriodicInterval interval) {
    m_store->setString(kIcloudAutoInterval, PeriodicIntervalCodec::storedName(interval));
}

std::optional<Instant> SyncPreferences::gdriveLastAutoRun() const {
    return instantAt(kGdriveLastAutoRun);
}

std::optional<Instant> SyncPreferences::icloudLastAutoRun() const {
    return instantAt(kIcloudLastAutoRun);
}

void SyncPreferences::setGdriveLastAutoRun(Instant time) {
    m_store->setInt(kGdriveLastAutoRun, time.millis());
}

void SyncPreferences::setIcloudLastAutoRun(Instant time) {
    m_store->setInt(kIcloudLastAutoRun, time.millis());
}

bool SyncPreferences::clearAll() {
    bool written = true;
    // remove stands left of && so that it runs for every key even after a failure; the other way
    // round, one false would skip the remaining keys.
    for (const QString& key : {kGdriveAutoInterval, kGdriveLastAutoRun, kIcloudAutoInterval, kIcloudLastAutoRun})
        written = m_store->remove(key) && written;
    return written;
}

bool SyncPreferences::disableAllAutoSync() {
    // Both states are read before any write, since the result must tell what was on beforehand.
    // The last-run times stay as they are.
    const bool driveOn = gdriveAutoInterval() != PeriodicInterval::none;
    const bool icloudOn = icloudAutoInterval() != PeriodicInterval::none;
    if (driveOn)
        setGdriveAutoInterval(PeriodicInterval::none);
    if (icloudOn)
        setIcloudAutoInterval(PeriodicInterval::none);
    return driveOn || icloudOn;
}

} // namespace velkaris
