#pragma once

// Builds the activity series over the last 90 calendar days. Days are
// calendar days of the given time zone: a bucket runs from one local midnight
// to the next, so a day of 23 or 25 hours around a daylight-saving change is
// still exactly one bucket.

#include "features/topics/domain/topic_activity_series.h"

#include <QTimeZone>

#include <optional>
#include <vector>

namespace velkaris {

class TopicActivityBuilder {
public:
    static constexpr int kWindowDays = 90;

    // Creation times of the kept entries and last view times of the view rows.
    // Creations before the window form the baseline of every day's total;
    // creations after today count nowhere.
    static KnowledgeTimelineSeries buildKnowledgeTimeline(const std::vector<Instant>& createdAt,
                                                          const std::vector<Instant>& viewedAt, Instant now,
                                                          const QTimeZone& zone);

    static TopicDiversitySeries buildTopicDiversity(const std::vector<TopicDiversityEvent>& events,
                                                    Instant now, const QTimeZone& zone);

    // The latest of the times; the first of several equal ones. None when empty.
    static std::optional<Instant> latestTimestamp(const std::vector<Instant>& times);

    // Local midnight of `date` in `zone`.
    static Instant startOfDay(const QDate& date, const QTimeZone& zone);
    // The calendar date of the window's first day.
    static QDate windowStart(Instant now, const QTimeZone& zone);
};

} // namespace velkaris
