#pragma once

// The text model of a checklist entry: the content is markdown lines, and a
// line is a task ("- [ ] ", "- [x] "), a task opening a block ("- [ ] # …"),
// or a plain heading ("#…"). Every change returns a complete new content; no
// operation adds or removes lines except appendTodoLine, so line numbers from
// a parse stay valid across toggles of the same content. Nothing here fails:
// out-of-range line numbers and lines that are no task give the content back.

#include "features/todo/domain/todo_completion_filter.h"
#include "features/todo/domain/todo_item.h"

#include <QString>

#include <optional>
#include <vector>

namespace velkaris {

using TodoItems = std::vector<TodoItem>;

// The items in line order, each task after a heading carrying that heading's
// line as its parent.
TodoItems parseTodoItems(const QString& content);

// The items to show under a filter, in display order. Items never leave their
// block and headings never move.
TodoItems filterTodoItems(const TodoItems& items, TodoCompletionFilter filter);

// Whether an entry with this content belongs on the to-do screen under the
// filter: `all` and `openFirst` take every entry.
bool entryMatchesTodoFilter(const QString& content, TodoCompletionFilter filter);

// Rewrites one task or plain heading line to the given state, in canonical form.
QString toggleTodoLine(const QString& content, int lineIndex, bool checked);

// Rewrites a heading and every task of its block to the given state; on any
// other line it acts as toggleTodoLine.
QString toggleTodoBlock(const QString& content, int headingLineIndex, bool checked);

// Adds or removes the priority mark "! " of a task line.
QString toggleTodoPriority(const QString& content, int lineIndex);

// The text written after the checkbox: "! " before "# " before the text.
QString todoItemBodyText(bool isHeading, bool prioritized, const QString& text);

// Appends an open task; the result ends with exactly one line break.
QString appendTodoLine(const QString& content, const QString& taskText);

// Makes every non-blank line a task before a checklist entry is saved; blank
// lines and the line count stay.
QString ensureTodoMarkdown(const QString& content);

// The title without a "todo" label, else the first item text that is more
// than the label, else the fallback.
QString todoEntryHeading(const std::optional<QString>& title, const TodoItems& items,
                         const QString& fallback);

} // namespace velkaris
