/*
 * Picks the later of a topic's two activity times, and counts calendar days between two instants
 * in a time zone.
 */
#include "features/topics/domain/topic_recency.h"

#include <QDateTime>

#include <algorithm>

namespace velkaris {

std::optional<TopicRecency> TopicRecency::resolve(std::optional<Instant> lastEditedAt,
                                                  std::optional<Instant> lastViewedAt) {
    if (!lastEditedAt && !lastViewedAt)
        return std::nullopt;
    if (!lastEditedAt)
        return TopicRecency{TopicRecencyKind::viewed, *lastViewedAt};
    if (!lastViewedAt)
        return TopicRecency{TopicRecencyKind::edited, *lastEditedAt};
    if (*lastEditedAt > *lastViewedAt)
        return TopicRecency{TopicRecencyKind::edited, *lastEditedAt};
    return TopicRecency{TopicRecencyKind::viewed, *lastViewedAt};
}

int TopicRecency::calendarDaysAgo(Instant at, Instant now, const QTimeZone& zone) {
    // With 23:50 for `at` and 00:10 on the next date for `now`, this gives 1 although 20 minutes
    // passed.
    const QDate then = QDateTime::fromMSecsSinceEpoch(at.millis(), zone).date();
    const QDate today = QDateTime::fromMSecsSinceEpoch(now.millis(), zone).date();
    // daysTo is negative when `at` falls on a later date; the clamp makes that 0.
    return int(std::clamp<qint64>(then.daysTo(today), 0, 3650));
}

} // namespace velkaris
