/*
 * Shows a lock icon of fixed size; refresh() builds its picture and texts at construction and
 * again when the language or palette changes.
 */
#include "shared/private_entry/private_entry_badge.h"

#include "shared/private_entry/private_entry_labels.h"
#include "shared/widgets/kit_icons.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>

namespace velkaris {

PrivateEntryBadge::PrivateEntryBadge(int iconSize, QWidget* parent) : QLabel(parent), m_size(iconSize) {
    setFixedSize(iconSize, iconSize);
    refresh();
}

void PrivateEntryBadge::refresh() {
    // The colour and pixel ratio are fixed in the pixmap, so a new palette needs a new one.
    setPixmap(KitIcons::pixmap(KitIcon::lockRounded, m_size, KitColorScheme::of(this).primary, devicePixelRatioF()));
    const QString label = PrivateEntryLabels::privateEntryText();
    setAccessibleName(label);
    setToolTip(label);
}

void PrivateEntryBadge::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) refresh();
}

} // namespace velkaris
