/*
 * Shows an icon button that swaps its icon for a progress ring while busy. The busy flag decides
 * what restyle draws, so it is set before restyle runs, and palette changes run restyle again.
 */
#include "backup_action_button.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"

#include <QEvent>
#include <QStyle>

namespace velkaris {

BackupActionButton::BackupActionButton(QString iconName, QWidget* parent)
    : QPushButton(parent), m_iconName(std::move(iconName)) {
    setMinimumHeight(44);
    setIconSize(QSize(18, 18));
    // Must exist before restyle, which sets its colour.
    m_ring = new ProgressRing(18, 2, this);
    m_ring->hide();
    restyle();
}

void BackupActionButton::setLabel(const QString& text) {
    setText(text);
}

void BackupActionButton::setBusy(bool busy) {
    m_busy = busy;
    setEnabled(!busy);
    restyle();
    if (busy) {
        // Where the icon stands: left of the text, centred in the button.
        const int textWidth = fontMetrics().horizontalAdvance(text());
        const int contentWidth = iconSize().width() + 6 + textWidth;
        m_ring->move((width() - contentWidth) / 2 - 2, (height() - 18) / 2);
        m_ring->show();
        m_ring->raise();
    } else {
        m_ring->hide();
    }
}

void BackupActionButton::restyle() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_ring->setColor(scheme.onSurfaceVariant());
    if (m_busy) {
        // A transparent icon keeps the text where it was.
        QPixmap blank(iconSize() * devicePixelRatioF());
        // A new pixmap starts with undefined pixels.
        blank.fill(Qt::transparent);
        setIcon(QIcon(blank));
    } else {
        setIcon(FontIcon::icon(m_iconName, palette().color(QPalette::ButtonText)));
    }
}

void BackupActionButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

} // namespace velkaris
