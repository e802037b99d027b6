/*
 * Turns a job's schedule into its stored name and back, and decides from the last run whether the
 * job is due. Unknown input ends as none, which is never due.
 */
#include "core/settings/periodic_interval.h"

namespace velkaris {

QString PeriodicIntervalCodec::storedName(PeriodicInterval interval) {
    switch (interval) {
    case PeriodicInterval::none: return QStringLiteral("none");
    case PeriodicInterval::hours1: return QStringLiteral("1h");
    case PeriodicInterval::days1: return QStringLiteral("1d");
    case PeriodicInterval::months1: return QStringLiteral("1m");
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return QStringLiteral("none");
}

PeriodicInterval PeriodicIntervalCodec::fromStored(const std::optional<QString>& stored) {
    if (!stored) return PeriodicInterval::none;
    if (*stored == QLatin1String("1h")) return PeriodicInterval::hours1;
    if (*stored == QLatin1String("1d")) return PeriodicInterval::days1;
    if (*stored == QLatin1String("1m")) return PeriodicInterval::months1;
    return PeriodicInterval::none;
}

std::int64_t PeriodicIntervalCodec::periodMicros(PeriodicInterval interval) {
    // An hour in microseconds is already too large for 32 bits, hence the 64-bit type; 30 days
    // come to 2,592,000,000,000.
    constexpr std::int64_t hour = 3'600'000'000LL;
    switch (interval) {
    case PeriodicInterval::none: return 0;
    case PeriodicInterval::hours1: return hour;
    case PeriodicInterval::days1: return 24 * hour;
    case PeriodicInterval::months1: return 30 * 24 * hour;
    }
    return 0;
}

bool PeriodicIntervalCodec::isDue(PeriodicInterval interval, const std::optional<Instant>& lastRun, Instant now) {
    if (interval == PeriodicInterval::none) return false;
    // A job that has never run is due at once.
    if (!lastRun) return true;
    // With hours1 and a last run at 0, a now of 3,599,999,999 is not due and 3,600,000,000 is.
    return now.micros() - lastRun->micros() >= periodMicros(interval);
}

} // namespace velkaris
