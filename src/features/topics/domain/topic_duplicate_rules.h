#pragma once

// When two stored topics are about the same subject. Any one of five tests
// suffices:
//  1. equal names (trimmed, upper-cased);
//  2. a shared tag where at least one of them has several tags;
//  3. more than half of each one's tags among the other's;
//  4. a cluster derived in this run holds all tags of both;
//  5. more than half of each one's entries among the other's.
// Groups are transitive: a~b and b~c put a, b and c in one group.

#include "features/topics/domain/existing_topic_ref.h"
#include "features/topics/domain/topic_duplicate_group.h"

#include <QHash>
#include <QSet>

#include <cstdint>
#include <vector>

namespace velkaris {

using TopicEntryIds = QHash<QString, QSet<std::int64_t>>;

// 0 when either set is missing or empty; otherwise the smaller of the shares
// of common entries in a and in b.
double mutualEntryOverlap(const QSet<std::int64_t>* a, const QSet<std::int64_t>* b);
bool sharesTagWithMultiTagTopic(const QSet<QString>& a, const QSet<QString>& b);
bool shareDerivedCluster(const QSet<QString>& a, const QSet<QString>& b,
                         const std::vector<QSet<QString>>& clusters);

// The groups of refs that the tests join, sorted by keeper uid.
std::vector<TopicDuplicateGroup> findDuplicateTopicGroups(const std::vector<QSet<QString>>& derivedClusters,
                                                          const TopicEntryIds& entryIdsByTopic,
                                                          const std::vector<ExistingTopicRef>& refs);

} // namespace velkaris
