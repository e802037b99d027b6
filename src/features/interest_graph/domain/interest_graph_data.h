#pragma once

// The interest graph: one node per tag with how often and how recently it
// was used, the tags it shares entries with, and the community of tags it
// belongs to (tags that belong together share a colour and are laid out as
// one cluster).

#include "shared/domain/tag_entry_ref.h"

#include <QList>
#include <QString>

namespace velkaris {

struct InterestNeighbour {
    QString tag;
    // Entries carrying both tags.
    int shared = 0;
    bool operator==(const InterestNeighbour&) const = default;
};

struct InterestGraphNode {
    // Trimmed, as the entry's unique tags give it.
    QString tag;
    int count = 0;
    // Calendar days from the newest entry with the tag to today.
    double daysSinceLastUse = 0;
    // Every tag that shares an entry with this one, in node order, whether
    // or not the pair is strong enough to join their communities.
    QList<InterestNeighbour> neighbours;
    // One per entry carrying the tag, in input order.
    QList<TagEntryRef> entries;
    // 0 for the largest community, then 1, 2, ...
    int community = 0;
    // `community` modulo the palette size.
    int colorIndex = 0;
    bool usedToday = false;

    // Circle radius: 60 when all counts are equal, else 26 for the rarest
    // tag up to 94 for the most used, linear in the count.
    double radiusFor(int minCount, int maxCount) const;
};

struct InterestGraphData {
    // Entry count descending, then tag ascending by UTF-16 code units.
    QList<InterestGraphNode> nodes;

    bool isEmpty() const { return nodes.isEmpty(); }
    // Both 0 without nodes.
    int minCount() const;
    int maxCount() const;
    int indexOf(const QString& tag) const;
};

} // namespace velkaris
