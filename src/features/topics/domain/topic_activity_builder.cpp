#include "features/topics/domain/topic_activity_builder.h"

#include <QDateTime>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// Buckets by the window's midnights, found once: converting every instant to
// a date in the zone costs far more than the rest of the charts together.
// Near a midnight, where a clock change can move the date back, and in
// windows whose midnights are not plainly increasing (a skipped day), the
// instant is converted after all, so the bucket is always its calendar day.
class WindowDayBuckets {
public:
    WindowDayBuckets(const QDate& start, const QTimeZone& zone) : m_start(start), m_zone(zone) {
        m_midnights.reserve(TopicActivityBuilder::kWindowDays + 1);
        for (int i = 0; i <= TopicActivityBuilder::kWindowDays; ++i) {
            const QDateTime midnight(start.addDays(i), QTime(0, 0), zone);
            if (!midnight.isValid() || midnight.date() != start.addDays(i) ||
                (!m_midnights.empty() && midnight.toMSecsSinceEpoch() * 1000 <= m_midnights.back())) {
                m_exactOnly = true;
                return;
            }
            m_midnights.push_back(midnight.toMSecsSinceEpoch() * 1000);
        }
    }

    // The day index from the window's start; below 0 before it, kWindowDays
    // or more after it.
    qint64 of(Instant t) const {
        if (m_exactOnly)
            return bucketOf(t, m_start, m_zone);
        const std::int64_t micros = t.micros();
        const auto next = std::upper_bound(m_midnights.begin(), m_midnights.end(), micros);
        const bool nearMidnight = (next != m_midnights.end() && *next - micros < kMargin) ||
                                  (next != m_midnights.begin() && micros - *(next - 1) < kMargin);
        if (nearMidnight)
            return bucketOf(t, m_start, m_zone);
        return qint64(next - m_midnights.begin()) - 1;
    }

private:
    // Wider than any clock change of a time zone.
    static constexpr std::int64_t kMargin = std::int64_t(3) * 3600 * 1000 * 1000;
    QDate m_start;
    QTimeZone m_zone;
    std::vector<std::int64_t> m_midnights;
    bool m_exactOnly = false;
};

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
    const topic_activity_detail::WindowDayBuckets days(start, zone);
    std::vector<int> created(kWindowDays, 0);
    std::vector<int> viewed(kWindowDays, 0);
    int baseline = 0;
    for (const Instant t : createdAt) {
        const qint64 i = days.of(t);
        if (i < 0)
            ++baseline;
        else if (i < kWindowDays)
            ++created[static_cast<size_t>(i)];
    }
    for (const Instant t : viewedAt) {
        const qint64 i = days.of(t);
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
    const topic_activity_detail::WindowDayBuckets days(start, zone);
    // Each uid is numbered once; a day then counts its distinct numbers.
    std::unordered_map<std::u16string_view, int> numberOf;
    std::vector<std::vector<int>> buckets(kWindowDays);
    for (const auto& event : events) {
        const qint64 i = days.of(event.createdAt);
        if (i < 0 || i >= kWindowDays)
            continue;
        std::vector<int>& bucket = buckets[static_cast<size_t>(i)];
        for (const QString& uid : event.topicUids) {
            const auto number =
                numberOf.try_emplace(std::u16string_view(reinterpret_cast<const char16_t*>(uid.constData()),
                                                         std::size_t(uid.size())),
                                     int(numberOf.size()));
            bucket.push_back(number.first->second);
        }
    }
    TopicDiversitySeries series;
    series.days.reserve(kWindowDays);
    for (int i = 0; i < kWindowDays; ++i) {
        std::vector<int>& bucket = buckets[static_cast<size_t>(i)];
        std::sort(bucket.begin(), bucket.end());
        const int count = static_cast<int>(std::unique(bucket.begin(), bucket.end()) - bucket.begin());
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
