#pragma once

// Entries with tags for the tag map's tests, and a small laid-out graph.

#include "core/entry/entry_with_tags.h"
#include "features/mindmap/domain/tag_graph_laid_out.h"

#include <vector>

namespace velkaris::test {

inline EntryWithTags taggedEntry(std::int64_t id, QStringList tags, QString content = QStringLiteral("note"),
                                 std::optional<QString> title = std::nullopt) {
    EntryWithTags e;
    e.entry.id = id;
    e.entry.content = std::move(content);
    e.entry.title = std::move(title);
    e.tags = std::move(tags);
    return e;
}

} // namespace velkaris::test
