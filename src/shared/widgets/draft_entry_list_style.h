#pragma once

// The look of autosaved drafts (tag "DRAFT") in entry lists: tertiary accents
// on a background tinted toward the tertiary container, italic titles.

#include "shared/widgets/entry_row_text_style.h"
#include "shared/widgets/kit_icon_label.h"
#include "shared/widgets/kit_theme.h"

#include <QStringList>

namespace velkaris {

class DraftEntryListStyle {
public:
    static bool isDraft(const QStringList& tags);
    static QColor accent(const KitColorScheme& scheme);
    static QColor background(const KitColorScheme& scheme);
    static QColor dividerColor(const KitColorScheme& scheme);
    static QColor borderColor(const KitColorScheme& scheme);
    static EntryRowTextStyle titleStyle(const QFont& base, const KitColorScheme& scheme);
    static EntryRowTextStyle compactTitleStyle(const QFont& base, const KitColorScheme& scheme);
    static EntryRowTextStyle bannerStyle(const QFont& base, const KitColorScheme& scheme);
};

// An edit-note icon in the draft accent, at the caller's size.
class DraftEntryLeadingIcon : public KitIconLabel {
    Q_OBJECT
public:
    explicit DraftEntryLeadingIcon(int size, QWidget* parent = nullptr);
};

} // namespace velkaris
