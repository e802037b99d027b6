#pragma once

// One entry as topic code sees it: its id and tags for derivation, its change
// time and reading history for ranking.

#include "shared/utils/instant.h"

#include <QStringList>

#include <cstdint>
#include <optional>

namespace velkaris {

struct TopicSourceEntry {
    std::int64_t id = 0;
    QStringList tags;
    Instant updatedAt;
    // 0 when the entry has no view record.
    std::int64_t viewCount = 0;
    // Absent when the entry has no view record.
    std::optional<Instant> lastViewedAt;

    bool operator==(const TopicSourceEntry&) const = default;
};

} // namespace velkaris
