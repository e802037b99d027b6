#pragma once

// What the topic screen shows of one topic: the topic, its tags, the entries
// that carry them in ranking order with their reading counts, the latest edit
// and reading among them, and the background sources.

#include "core/database/tables.h"
#include "core/entry/entry_with_tags.h"
#include "features/topics/domain/topic_recency.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace velkaris {

struct TopicDetailEntry {
    EntryWithTags entry;
    int viewCount = 0;
    std::optional<Instant> lastViewedAt;

    bool operator==(const TopicDetailEntry&) const = default;
};

struct TopicDetailData {
    Topic topic;
    // The in-member tags, upper-cased, in text order.
    QStringList tags;
    std::vector<TopicDetailEntry> entries;
    std::optional<Instant> lastEditedAt;
    std::optional<Instant> lastViewedAt;
    std::optional<QString> imagePath;
    std::optional<QString> linkUrl;

    std::optional<TopicRecency> recency() const { return TopicRecency::resolve(lastEditedAt, lastViewedAt); }
    bool operator==(const TopicDetailData&) const = default;
};

} // namespace velkaris
