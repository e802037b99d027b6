#pragma once

// One recognised line of a checklist entry: a task, a task that opens a block,
// or a plain "#" heading.

#include <QString>

#include <optional>

namespace velkaris {

struct TodoItem {
    // 0-based index of the line in the content split at "\n".
    int lineIndex = 0;
    // Display text, without checkbox, priority mark and block mark.
    QString text;
    // Always false for a plain heading.
    bool checked = false;
    // Always false for a plain heading.
    bool prioritized = false;
    bool isBlockHeader = false;
    // The line of the heading whose block holds the item; none for headings
    // and for items before the first heading.
    std::optional<int> parentLineIndex;

    TodoItem copyWith(std::optional<bool> newChecked, std::optional<bool> newPrioritized) const {
        TodoItem copy = *this;
        if (newChecked)
            copy.checked = *newChecked;
        if (newPrioritized)
            copy.prioritized = *newPrioritized;
        return copy;
    }

    bool operator==(const TodoItem&) const = default;
};

} // namespace velkaris
