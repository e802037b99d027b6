#pragma once

// A card of the mind board: a topic with what the board shows of it. Cards are
// values; sizing and the day's suggestion replace cards by changed copies.

#include "core/database/tables.h"
#include "core/entry/entry_with_tags.h"
#include "shared/utils/instant.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace velkaris {

enum class MindboardCardKind { pinned, active, recommended };

enum class MindboardCardExpansion { none, wide, tall };

struct MindboardCard {
    Topic topic;
    // In-member tag names, ascending; never empty.
    QStringList tags;
    // Topic relevance, plus 1000 for a starred topic so starred cards always
    // qualify for a larger size.
    double relevance = 0.0;
    // The best ranked entries, private ones left out, at most 24.
    std::vector<EntryWithTags> previewEntries;
    // Every entry of the topic, private and draft ones included.
    int entryCount = 0;
    int columnSpan = 1;
    int rowSpan = 1;
    MindboardCardKind kind = MindboardCardKind::recommended;
    std::optional<Instant> lastEditedAt;
    std::optional<Instant> lastViewedAt;
    std::optional<QString> backgroundImagePath;
    std::optional<QString> backgroundLinkUrl;

    bool operator==(const MindboardCard&) const = default;
};

} // namespace velkaris
