#pragma once

// Two tags that share at least one entry. `tagA` sorts before `tagB` by UTF-16
// code units; `strength` is the Jaccard index of their entry sets.

#include <QString>

#include <cstdint>

namespace velkaris {

struct TagCooccurrenceEdge {
    QString tagA;
    QString tagB;
    std::int64_t count = 0;
    double strength = 0;

    bool operator==(const TagCooccurrenceEdge&) const = default;
};

} // namespace velkaris
