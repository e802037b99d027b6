#pragma once

// The sync progress dialogs keep their steps and rows in a scroll area of
// fixed width. Steps that wrap (German) and rows shown in later phases make
// that content taller than a first look at it suggests: the dialog grows with
// it rather than hiding lines below a scroll bar, and scrolls only where the
// room it is given ends.

class QScrollArea;

namespace velkaris {

// Raises the least height of `scroll` to what its content needs at `width`,
// plus `reserve` for rows that will show later, but not beyond `room`. It
// never lowers it, so a dialog does not jump between phases.
void growScrollAreaToContent(QScrollArea* scroll, int width, int reserve, int room);

} // namespace velkaris
