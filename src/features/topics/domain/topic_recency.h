#pragma once

// What a topic's latest activity was: an edit of one of its entries or a
// reading of one. The later of the two wins; a tie counts as the reading.

#include "shared/utils/instant.h"

#include <QTimeZone>

#include <optional>

namespace velkaris {

enum class TopicRecencyKind { edited, viewed };

struct TopicRecency {
    TopicRecencyKind kind = TopicRecencyKind::viewed;
    Instant at;

    static std::optional<TopicRecency> resolve(std::optional<Instant> lastEditedAt,
                                               std::optional<Instant> lastViewedAt);

    // Calendar days from the date of `at` to the date of `now` in `zone`,
    // clamped to 0..3650. Counted on dates, not in 24-hour units, so the
    // evening before a daylight-saving change is still "yesterday" the next
    // morning.
    static int calendarDaysAgo(Instant at, Instant now, const QTimeZone& zone);

    bool operator==(const TopicRecency&) const = default;
};

} // namespace velkaris
