#pragma once

// Which items of a checklist are shown, and in what order. The stored form
// (preference "todo_completion_filter") is the value's name.

#include <QString>

namespace velkaris {

enum class TodoCompletionFilter { all, openFirst, open, done };

// "all", "openFirst", "open" or "done".
QString todoCompletionFilterName(TodoCompletionFilter filter);
// Exactly "openFirst", "open" or "done" give their value; anything else,
// including another spelling of a name, reads as `all`.
TodoCompletionFilter todoCompletionFilterFromName(const QString& name);

} // namespace velkaris
