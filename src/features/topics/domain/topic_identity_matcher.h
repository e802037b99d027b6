#pragma once

// Finds, for each derived topic, the stored topic it continues. A stored topic
// is continued by a derived topic that holds more than half of the stored
// topic's own tags, however many new tags it brings, so a topic keeps its uid,
// star and views while its tags drift. Matching is one to one: the highest
// overlap wins, then the smaller stored uid, then the earlier derived topic.

#include "features/topics/domain/existing_topic_ref.h"
#include "features/topics/domain/topic_match.h"

#include <vector>

namespace velkaris {

class TopicIdentityMatcher {
public:
    double minOverlap = 0.5;

    // One match per derived topic, in their order.
    std::vector<TopicMatch> matchAll(const std::vector<DerivedTopic>& derived,
                                     const std::vector<ExistingTopicRef>& stored) const;
};

inline const TopicIdentityMatcher kTopicIdentityMatcher{};

} // namespace velkaris
