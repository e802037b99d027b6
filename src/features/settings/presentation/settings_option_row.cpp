/*
 * Lays out a title, an optional subtitle and a check mark, and runs one callback when the row is
 * clicked or activated by key. Whether the row is selected is fixed at construction, so a changed
 * choice needs new rows. Hover and focus only tint the background; fonts and colours are set in
 * one pass, repeated when the palette or the font changes.
 */
#include "settings_option_row.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velkaris {

SettingsOptionRow::SettingsOptionRow(const QString& title, const QString& subtitle, bool selected,
                                     std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_selected(selected), m_onTap(std::move(onTap)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    if (!subtitle.isEmpty()) {
        m_subtitle = new QLabel(subtitle, this);
        m_subtitle->setWordWrap(true);
        texts->addWidget(m_subtitle);
    }
    row->addLayout(texts, 1);
    m_check = new QLabel(this);
    m_check->setFixedSize(kCheckSize, kCheckSize);
    // A hidden widget takes no room in a Qt layout, so the texts of an unselected row reach to its
    // end.
    m_check->setVisible(m_selected);
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    restyle();
}

QString SettingsOptionRow::title() const { return m_title->text(); }

void SettingsOptionRow::restyle() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_title->setFont(kitFont(KitTextRole::bodyMedium, font()));
    // Null when the constructor was given an empty subtitle.
    if (m_subtitle) {
        m_subtitle->setFont(kitFont(KitTextRole::bodySmall, font()));
        m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant().name()));
    }
    m_check->setPixmap(FontIcon::pixmap(u"check", kCheckSize, scheme.primary, devicePixelRatioF()));
}

void SettingsOptionRow::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release and only inside the row, so pressing and then dragging off before letting go
    // cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled() && m_onTap)
        m_onTap();
    QWidget::mouseReleaseEvent(event);
}

void SettingsOptionRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        if (m_onTap) m_onTap();
        // Returning without the base call leaves the key event accepted, so it does not travel on
        // to the parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsOptionRow::paintEvent(QPaintEvent*) {
    if (!m_hovered && !hasFocus()) return;
    QPainter p(this);
    p.fillRect(rect(), withOpacity(KitColorScheme::of(this).onSurface, 0.06));
}

void SettingsOptionRow::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void SettingsOptionRow::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void SettingsOptionRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The label fonts derive from the row's own font. They are set on the labels and not on the
    // row, so restyling raises no further font change here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) restyle();
}

} // namespace velkaris
