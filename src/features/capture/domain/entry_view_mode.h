#pragma once

// What the entry view shows of an entry that was edited after it was proven:
// the current text (the newest editable copy, or the entry itself when it has
// none), or the proven original.

namespace velkaris {

enum class EntryViewMode { current, proven };

} // namespace velkaris
