#pragma once

// A group of duplicates that holds a starred topic, offered to the user rather
// than merged on its own. Confirming it merges the others into the starred
// topic, which keeps its uid.

#include <QStringList>

namespace velkaris {

struct TopicMergeSuggestion {
    QString starredUid;
    // The whole group, the starred topic included, in ascending text order.
    QStringList groupUids;
    // The names of the group's other topics in text order; never empty.
    QStringList otherNames;

    bool operator==(const TopicMergeSuggestion&) const = default;
};

} // namespace velkaris
