/*
 * Draws its icon into a pixmap of the label's fixed size, at the device pixel ratio and in the
 * theme's colour, on construction and after each palette change.
 */
#include "shared/widgets/kit_icon_label.h"

#include <QEvent>

namespace velkaris {

KitIconLabel::KitIconLabel(KitIcon icon, int size, ColorOf colorOf, QWidget* parent)
    : QLabel(parent), m_icon(icon), m_size(size), m_colorOf(std::move(colorOf)) {
    setFixedSize(size, size);
    refresh();
}

void KitIconLabel::refresh() { setPixmap(KitIcons::pixmap(m_icon, m_size, iconColor(), devicePixelRatioF())); }

void KitIconLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}

} // namespace velkaris
