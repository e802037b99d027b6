#pragma once

// Whole days from `since` to `now`: the difference in microseconds divided by
// a day's microseconds, truncated toward zero and clamped to 0..3650, so a
// future time counts as today and anything older than ten years as ten years.

#include "shared/utils/instant.h"

#include <algorithm>
#include <cstdint>

namespace velkaris {

inline std::int64_t wholeDaysSince(Instant since, Instant now) {
    constexpr std::int64_t dayMicros = 86'400'000'000LL;
    const std::int64_t days = (now.micros() - since.micros()) / dayMicros;
    return std::clamp<std::int64_t>(days, 0, 3650);
}

} // namespace velkaris
