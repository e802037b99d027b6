#pragma once

// Which entries carry which tag, and which tags occur together. Built once per
// derivation run by TagCooccurrenceGraphBuilder and read by the deriver.

#include "features/topics/domain/tag_cooccurrence_edge.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace velkaris {

struct TagCooccurrenceGraph {
    // Upper-case tag names in order of first appearance (entries in input
    // order, each entry's tags in their order); each carried by one entry at least.
    QStringList tags;
    // The ids of the entries that carry each tag of `tags`.
    QHash<QString, QSet<std::int64_t>> tagEntries;
    // One edge per pair of tags sharing an entry, sorted by tagA, then tagB.
    std::vector<TagCooccurrenceEdge> edges;
    // Every source entry given to the build, also those without a usable tag.
    std::int64_t entryCount = 0;

    // The number of entries that carry `tag` (0 for an unknown tag).
    std::int64_t entryCountOf(const QString& tag) const { return tagEntries.value(tag).size(); }
};

} // namespace velkaris
