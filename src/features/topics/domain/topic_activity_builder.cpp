#include "features/topics/domain/topic_activity_builder.h"

#include <QDateTime>

namespace velkaris {

namespace topic_activity_detail {

QDate dateIn(Instant t, const QTimeZone& zone) {
    return t.toUtcDateTime().toTimeZone(zone).date();
}

// The bucket of `t` counted from `start` in calendar days; may lie outside
// 0..89.
qint64 bucketOf(Instant t, const QDate& start, const QTimeZone& zone) {
    return start.daysTo(dateIn(t, zone));
}

} // namespace topic_activity_detail

Instant TopicActivityBuilder::startOfDay(const QDate& date, const QTimeZone& zone) {
    return Instant::fromDateTime(QDateTime(date, QTime(0, 0), zone));
}

QDate TopicActivityBuilder::windowStart(Instant now, const QTimeZone& zone) {
    return topic_activity_detail::dateIn(now, zone).addDays(-(kWindowDays - 1));
}

KnowledgeTimelineSeries TopicActivityBuilder::buildKnowledgeTimeline(const std::vector<Instant>& createdAt,
                                                                     const std::vector<Instant>& viewedAt,
                                                                     Instant now, const QTimeZone& zone) {
    const QDate start = windowStart(now, zone);
    std::vector<int> created(kWindowDays, 0);
    std::vector<int> viewed(kWindowDays, 0);
    int baseline = 0;
    for (const Instant t : createdAt) {
        const qint64 i = topic_activity_detail::bucketOf(t, start, zone);
        if (i < 0)
            ++baseline;
        else if (i < kWindowDays)
            ++created[static_cast<size_t>(i)];
    }
    for (const Instant t : viewedAt) {
        const qint64 i = topic_activity_detail::bucketOf(t, start, zone);
        if (i >= 0 && i < kWindowDays)
            ++viewed[static_cast<size_t>(i)];
    }
    KnowledgeTimelineSeries series;
    series.days.reserve(kWindowDays);
    int running = baseline;
    for (int i = 0; i < kWindowDays; ++i) {
        const auto k = static_cast<size_t>(i);
        running += created[k];
        series.days.push_back({startOfDay(start.addDays(i), zone), running, created[k], viewed[k]});
    }
    return series;
}

TopicDiversitySeries TopicActivityBuilder::buildTopicDiversity(const std::vector<TopicDiversityEvent>& events,
                                                               Instant now, const QTimeZone& zone) {
    const QDate start = windowStart(now, zone);
    std::vector<QSet<QString>> buckets(kWindowDays);
    for (const auto& event : events) {
        const qint64 i = topic_activity_detail::bucketOf(event.createdAt, start, zone);
        if (i >= 0 && i < kWindowDays)
            buckets[static_cast<size_t>(i)].unite(event.topicUids);
    }
    TopicDiversitySeries series;
    series.days.reserve(kWindowDays);
    for (int i = 0; i < kWindowDays; ++i) {
        const int count = static_cast<int>(buckets[static_cast<size_t>(i)].size());
        series.days.push_back({startOfDay(start.addDays(i), zone), count});
        series.maxTopicCount = std::max(series.maxTopicCount, count);
    }
    return series;
}

std::optional<Instant> TopicActivityBuilder::latestTimestamp(const std::vector<Instant>& times) {
    std::optional<Instant> latest;
    for (const Instant t : times) {
        if (!latest || t > *latest)
            latest = t;
    }
    return latest;
}

} // namespace velkaris
