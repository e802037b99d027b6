#pragma once

// The summary counts of the to-do screen over all TODO entries.

#include "core/entry/entry_with_tags.h"

#include <vector>

namespace velkaris {

struct TodoStats {
    int listCount = 0;
    int taskCount = 0; // block headings count as items
    int openCount = 0;
    int doneCount = 0;
    bool operator==(const TodoStats&) const = default;
};

// Counts the items of every entry's stored content; private and locked
// entries count like all others.
TodoStats computeTodoStats(const std::vector<EntryWithTags>& entries);

} // namespace velkaris
