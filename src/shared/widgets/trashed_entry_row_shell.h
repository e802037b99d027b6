#pragma once

// The frame of a trashed row, in the trash look, with the caller's outer and
// inner spacing.

#include "shared/widgets/entry_row_shell.h"

namespace velkaris {

class TrashedEntryRowShell : public EntryRowShell {
    Q_OBJECT
public:
    TrashedEntryRowShell(QWidget* content, std::function<void()> onTap, QMargins outer = QMargins(0, 2, 0, 2),
                         QMargins inner = QMargins(10, 8, 10, 8), QWidget* parent = nullptr);
    static Colors colorsFor(const KitColorScheme& scheme);
};

} // namespace velkaris
