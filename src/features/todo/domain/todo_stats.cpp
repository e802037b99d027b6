/*
 * Parses every entry anew and adds up its items. A plain heading is never checked, so it counts as
 * open; an entry without items raises only listCount.
 */
#include "features/todo/domain/todo_stats.h"

#include "features/todo/domain/todo_parser.h"

namespace velkaris {

TodoStats computeTodoStats(const std::vector<EntryWithTags>& entries) {
    TodoStats stats;
    stats.listCount = int(entries.size());
    for (const EntryWithTags& e : entries) {
        for (const TodoItem& item : parseTodoItems(e.entry.content)) {
            ++stats.taskCount;
            if (item.checked)
                ++stats.doneCount;
        }
    }
    stats.openCount = stats.taskCount - stats.doneCount;
    return stats;
}

} // namespace velkaris
