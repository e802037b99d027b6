#pragma once

// The frame of a draft row, in the draft look.

#include "shared/widgets/entry_row_shell.h"

namespace velkaris {

class DraftEntryRowShell : public EntryRowShell {
    Q_OBJECT
public:
    DraftEntryRowShell(QWidget* content, std::function<void()> onTap, QWidget* parent = nullptr);
    static Colors colorsFor(const KitColorScheme& scheme);
};

} // namespace velkaris
