#pragma once

// Orders a topic's entries: how much of an entry's tagging belongs to the
// topic, how recently it changed, and how often and how recently it was read.
//
//   score = 2 * sqrt(k) * k / |E|         (k tags shared with the topic of |E|)
//         + exp(-daysSinceUpdate / 90)
//         + ln(viewCount + 1)
//         + 0.5 * exp(-daysSinceLastView / 45)   (only when it was viewed)
//
// Entries sharing no tag with the topic are left out; equal scores go by id.

#include "features/topics/domain/ranked_topic_entry.h"
#include "features/topics/domain/topic_source_entry.h"

#include <QSet>

#include <vector>

namespace velkaris {

class TopicEntryRanker {
public:
    std::vector<RankedTopicEntry> rank(const std::vector<TopicSourceEntry>& entries,
                                       const QSet<QString>& topicTags, Instant now) const;
};

inline const TopicEntryRanker kTopicEntryRanker{};

// The relevance of a topic that orders the mind board: the entries' freshness
// and reading, plus how often the topic itself was opened, damped by the days
// since the latest activity down toward a quarter of it.
double scoreTopicRelevance(const std::vector<TopicSourceEntry>& entries, std::optional<Instant> lastOpenedAt,
                           std::int64_t openCount, Instant now);

} // namespace velkaris
