#pragma once

// A row of the all-topics list: a topic with its entry count and the latest
// edit and view among its entries.

#include "core/database/tables.h"

#include <optional>

namespace velkaris {

struct TopicListItem {
    Topic topic;
    int entryCount = 0;
    std::optional<Instant> lastEditedAt;
    std::optional<Instant> lastViewedAt;

    bool operator==(const TopicListItem&) const = default;
};

} // namespace velkaris
