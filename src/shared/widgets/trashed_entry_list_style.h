#pragma once

// The look of entries in the trash (tag "TRASH") in entry lists: error-red
// accents, struck-through titles.

#include "shared/widgets/entry_row_text_style.h"
#include "shared/widgets/kit_icon_label.h"
#include "shared/widgets/kit_theme.h"

#include <QStringList>

namespace velkaris {

class TrashedEntryListStyle {
public:
    static bool isTrashed(const QStringList& tags);
    static QColor accent(const KitColorScheme& scheme);
    static QColor background(const KitColorScheme& scheme);
    static QColor dividerColor(const KitColorScheme& scheme);
    static QColor borderColor(const KitColorScheme& scheme);
    static EntryRowTextStyle titleStyle(const QFont& base, const KitColorScheme& scheme);
    static EntryRowTextStyle compactTitleStyle(const QFont& base, const KitColorScheme& scheme);
    static EntryRowTextStyle subtitleStyle(const QFont& base, const KitColorScheme& scheme, bool urgent = false);
};

// A rounded bin, 14 points, in the trash accent.
class TrashedEntryLeadingIcon : public KitIconLabel {
    Q_OBJECT
public:
    static constexpr int kSize = 14;
    explicit TrashedEntryLeadingIcon(QWidget* parent = nullptr);
};

} // namespace velkaris
