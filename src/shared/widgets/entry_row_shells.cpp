/*
 * Fits the shared row frame to draft and trashed entries by giving it a colour function and
 * margins; painting and clicks stay in the base class.
 */
#include "shared/widgets/draft_entry_list_style.h"
#include "shared/widgets/draft_entry_row_shell.h"
#include "shared/widgets/trashed_entry_list_style.h"
#include "shared/widgets/trashed_entry_row_shell.h"

namespace velkaris {

EntryRowShell::Colors DraftEntryRowShell::colorsFor(const KitColorScheme& s) {
    // The order must match the fields of Colors: background, border, accent, ripple. The ripple
    // colour is passed undimmed because the shell applies its own fading opacity.
    return {DraftEntryListStyle::background(s), DraftEntryListStyle::borderColor(s), DraftEntryListStyle::accent(s),
            s.tertiaryOrSecondary()};
}

DraftEntryRowShell::DraftEntryRowShell(QWidget* content, std::function<void()> onTap, QWidget* parent)
    : EntryRowShell(content, std::move(onTap), &DraftEntryRowShell::colorsFor, QMargins(0, 2, 0, 2),
                    QMargins(10, 8, 10, 8), parent) {}

EntryRowShell::Colors TrashedEntryRowShell::colorsFor(const KitColorScheme& s) {
    return {TrashedEntryListStyle::background(s), TrashedEntryListStyle::borderColor(s),
            TrashedEntryListStyle::accent(s), s.error};
}

// Unlike draft rows, whose margins are fixed, the caller chooses both spacings here.
TrashedEntryRowShell::TrashedEntryRowShell(QWidget* content, std::function<void()> onTap, QMargins outer,
                                           QMargins inner, QWidget* parent)
    : EntryRowShell(content, std::move(onTap), &TrashedEntryRowShell::colorsFor, outer, inner, parent) {}

} // namespace velkaris
