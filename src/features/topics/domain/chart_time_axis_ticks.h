#pragma once

// Where the time axis of the mind board charts gets its labels: the first
// days of months over spans longer than 100 days, else Mondays, at most 8 of
// them. Ticks are local midnights of calendar dates in the given zone.

#include "shared/utils/instant.h"

#include <QTimeZone>

#include <vector>

namespace velkaris {

std::vector<Instant> chartTimeAxisTicks(const std::vector<Instant>& days, const QTimeZone& zone);

// At most `maximum` of the ticks, evenly spaced: every ⌈n ÷ maximum⌉-th one
// from the first.
std::vector<Instant> _thinChartTicks(const std::vector<Instant>& ticks, int maximum);

} // namespace velkaris
