#pragma once

// The two 90-day series of the mind board's status strip: how the collection
// grew and was read, and how many different topics were written into each day.
// Index 0 is the oldest day, the last one is today.

#include "shared/utils/instant.h"

#include <QSet>
#include <QString>

#include <vector>

namespace velkaris {

struct KnowledgeTimelineDay {
    // Local midnight at which the day starts.
    Instant day;
    // Entries created before the window plus those created up to this day.
    int totalEntries = 0;
    int newEntries = 0;
    // View rows whose last view falls on this day.
    int viewedEntries = 0;

    bool operator==(const KnowledgeTimelineDay&) const = default;
};

struct KnowledgeTimelineSeries {
    std::vector<KnowledgeTimelineDay> days;

    bool operator==(const KnowledgeTimelineSeries&) const = default;
};

struct TopicDiversityDay {
    Instant day;
    // Distinct topics touched by the entries created on this day.
    int topicCount = 0;

    bool operator==(const TopicDiversityDay&) const = default;
};

struct TopicDiversitySeries {
    std::vector<TopicDiversityDay> days;
    int maxTopicCount = 0;

    bool operator==(const TopicDiversitySeries&) const = default;
};

// One entry for the diversity series: when it was created and the uids of
// the topics that hold any of its tags.
struct TopicDiversityEvent {
    Instant createdAt;
    QSet<QString> topicUids;
};

} // namespace velkaris
