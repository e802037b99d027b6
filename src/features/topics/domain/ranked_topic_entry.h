#pragma once

#include <cstdint>

namespace velkaris {

// One entry of a topic with its ranking score.
struct RankedTopicEntry {
    std::int64_t entryId = 0;
    double score = 0;

    bool operator==(const RankedTopicEntry&) const = default;
};

} // namespace velkaris
