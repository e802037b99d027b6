// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "topic_recency_labels.h"

namespace velkaris {

QString TopicRecencyLabels::format(const TopicRecency& recency, Instant now, const QTimeZone& zone) {
    const int d = TopicRecency::calendarDaysAgo(recency.at, now, zone);
    if (recency.kind == TopicRecencyKind::viewed) {
        if (d == 0)
            return tr("Viewed today");
        if (d == 1)
            return tr("Viewed yesterday");
        return tr("Viewed %1 days ago").arg(d);
    }
    if (d == 0)
        return tr("Edited today");
    if (d == 1)
        return tr("Edited yesterday");
    return tr("Edited %1 days ago").arg(d);
}

QString TopicRecencyLabels::format(const TopicRecency& recency) {
    return format(recency, Instant::systemNow(), QTimeZone::systemTimeZone());
}

QString TopicRecencyLabels::entryCount(int count) {
    if (count == 0)
        return tr("No entries");
    if (count == 1)
        return tr("1 entry");
    return tr("%1 entries").arg(count);
}

} // namespace velkaris
