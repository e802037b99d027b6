/*
 * Lays out one row of a list from a Config and turns clicks and keys into a single action. The
 * constructor chooses the child widgets and lets the presence of onTap decide on focus, hover and
 * cursor. restyle then fills in pixmaps, fonts and colours, and runs again when the palette or
 * font changes. Mouse and keyboard both end in activate, while hover and focus only feed the
 * highlight in paintEvent.
 */
#include "settings_navigation_tile.h"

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

SettingsNavigationTile::SettingsNavigationTile(Config config, QWidget* parent)
    : QWidget(parent), m_iconName(config.icon), m_onTap(std::move(config.onTap)), m_warning(config.warning) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(18);
    // A given leading widget becomes a child of the row and is forced to 22 by 22. m_icon then
    // stays null, which is how restyle knows there is no icon to draw.
    if (config.leading) {
        config.leading->setParent(this);
        config.leading->setFixedSize(kIconSize, kIconSize);
        row->addWidget(config.leading, 0, Qt::AlignVCenter);
    } else {
        m_icon = new QLabel(this);
        m_icon->setFixedSize(kIconSize, kIconSize);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(config.title, this);
    m_title->setWordWrap(true);
    m_subtitle = new QLabel(config.subtitle, this);
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    // Two tests for three cases: an empty optional gets the chevron, an optional holding a null
    // pointer adds nothing, and one holding a widget hands that widget to the row as its child.
    if (!config.trailing) {
        m_chevron = new QLabel(this);
        m_chevron->setFixedSize(kChevronSize, kChevronSize);
        row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    } else if (*config.trailing) {
        (*config.trailing)->setParent(this);
        row->addWidget(*config.trailing, 0, Qt::AlignVCenter);
    }
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    setAttribute(Qt::WA_Hover, bool(m_onTap));
    // Comes last because it writes to the labels created above.
    restyle();
}

void SettingsNavigationTile::setTitle(const QString& title) {
    m_title->setText(title);
}

void SettingsNavigationTile::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
}

void SettingsNavigationTile::restyle() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QColor muted = scheme.onSurfaceVariant();
    const qreal dpr = devicePixelRatioF();
    // Pixmaps carry their colour and pixel ratio baked in, so they are rendered anew here instead
    // of following the palette.
    if (m_icon)
        m_icon->setPixmap(FontIcon::pixmap(m_iconName, kIconSize, m_warning ? scheme.error : muted, dpr));
    if (m_chevron)
        m_chevron->setPixmap(FontIcon::pixmap(u"chevron_right", kChevronSize, muted, dpr));
    m_title->setFont(kitFont(KitTextRole::bodyMedium, font()));
    m_subtitle->setFont(kitFont(KitTextRole::bodySmall, font()));
    // Through a style sheet: the application's own sheet colours labels.
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
    // No branch resets the title's colour, because m_warning is fixed at construction.
    if (m_warning)
        m_title->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.error.name()));
}

void SettingsNavigationTile::activate() {
    if (!m_onTap || !isEnabled())
        return;
    // Listeners of the signal run before the row's own callback.
    Q_EMIT tapped();
    m_onTap();
}

void SettingsNavigationTile::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the row and released outside does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
    QWidget::mouseReleaseEvent(event);
}

void SettingsNavigationTile::keyPressEvent(QKeyEvent* event) {
    // A row without an action leaves these keys to QWidget, which passes them on to the parent.
    if (m_onTap &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsNavigationTile::paintEvent(QPaintEvent*) {
    // Keyboard focus shows the same tint as the pointer, so the row can be found without a mouse.
    // The labels are children and paint on top of it.
    if (!m_onTap || !isEnabled() || (!m_hovered && !hasFocus()))
        return;
    QPainter p(this);
    p.fillRect(rect(), withOpacity(KitColorScheme::of(this).onSurface, 0.06));
}

void SettingsNavigationTile::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void SettingsNavigationTile::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void SettingsNavigationTile::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        restyle();
    // Nothing needs restyling here, but the highlight depends on isEnabled and must be painted
    // again.
    if (event->type() == QEvent::EnabledChange)
        update();
}

} // namespace velkaris
