#pragma once

// The schedule of an automatic job: off, hourly, daily or every 30 days.

#include "shared/utils/instant.h"

#include <QString>

#include <optional>

namespace velkaris {

enum class PeriodicInterval { none, hours1, days1, months1 };

class PeriodicIntervalCodec {
public:
    // "none", "1h", "1d", "1m".
    static QString storedName(PeriodicInterval interval);
    // Exact stored names only; anything else (a missing key included) is none.
    static PeriodicInterval fromStored(const std::optional<QString>& stored);
    // The period in microseconds; 0 for none. A "month" is 30 days.
    static std::int64_t periodMicros(PeriodicInterval interval);
    // Due when at least one period has passed since the last run; a
    // difference equal to the period is due, a last run in the future is not.
    static bool isDue(PeriodicInterval interval, const std::optional<Instant>& lastRun, Instant now);
};

} // namespace velkaris
