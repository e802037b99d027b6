/*
 * Builds a tile from a clickable header and a content area below it that starts out hidden. Mouse
 * and key events of the header arrive through an event filter and end in setExpanded(), the one
 * place that changes the open state, shows or hides the content and has the chevron redrawn.
 * Subclasses fill the tile through contentLayout(), with content() as the parent of their widgets.
 * Colours are applied by restyle() at construction, on each change of state and on a palette
 * change, while the card behind it all is painted directly.
 */
#include "features/capture/presentation/entry_collapsible_tile.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velkaris {

EntryCollapsibleTile::EntryCollapsibleTile(const QString& iconName, QWidget* parent)
    : QWidget(parent), m_iconName(iconName) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("entryTileHeader"));
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setFocusPolicy(Qt::StrongFocus);
    // The header is a plain QWidget without handlers of its own; its clicks and keys reach the
    // tile only through this filter. Strong focus, set above, lets it be reached by Tab and
    // receive the keys.
    m_header->installEventFilter(this);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(14, 12, 12, 12);
    row->setSpacing(10);
    m_icon = new QLabel(m_header);
    m_icon->setFixedSize(20, 20);
    // A hidden label takes no room in the layout, so without an icon the title starts at the left
    // margin.
    m_icon->setVisible(!iconName.isEmpty());
    m_title = new QLabel(m_header);
    QFont f = kitFont(KitTextRole::titleMedium, m_title->font());
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    m_title->setFont(f);
    m_chevron = new QLabel(m_header);
    m_chevron->setFixedSize(22, 22);
    row->addWidget(m_icon);
    row->addWidget(m_title, 1);
    row->addWidget(m_chevron);
    column->addWidget(m_header);

    m_content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(14, 0, 14, 14);
    m_contentLayout->setSpacing(8);
    // Matches m_expanded, which starts false. setExpanded(false) could not do this, as it returns
    // early when the state is unchanged.
    m_content->setVisible(false);
    column->addWidget(m_content);
    restyle();
}

void EntryCollapsibleTile::setTitle(const QString& title) {
    m_title->setText(title);
    // The header itself has no text, so assistive tools need the title as its name.
    m_header->setAccessibleName(title);
}

QString EntryCollapsibleTile::title() const {
    return m_title->text();
}

void EntryCollapsibleTile::setExpanded(bool expanded) {
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    m_content->setVisible(expanded);
    restyle();
}

// Qt sends the release to the widget that took the press, even when the pointer has left it. The
// rectangle test therefore lets the user cancel by dragging off the header before letting go.
// Handled events return true and go no further; the rest pass to the base class.
bool EntryCollapsibleTile::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_header) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            m_header->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            toggle();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Key_Return is the main key and Key_Enter the one on the keypad; both are needed.
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                toggle();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EntryCollapsibleTile::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void EntryCollapsibleTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& s = KitColorScheme::of(this);
    QPainterPath path;
    // The inset of 0.5 keeps the 1 pixel outline wholly inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, s.dark ? AppTheme::dark().cardColor() : AppTheme::light().cardColor());
    p.setPen(QPen(s.outlineVariant(), 1));
    p.drawPath(path);
}

void EntryCollapsibleTile::restyle() {
    const KitColorScheme& s = KitColorScheme::of(this);
    // Pixmaps are rendered for the screen's pixel ratio so that they stay sharp on scaled
    // displays.
    const qreal ratio = devicePixelRatioF();
    if (!m_iconName.isEmpty())
        m_icon->setPixmap(FontIcon::pixmap(m_iconName, 20, s.primary, ratio));
    m_chevron->setPixmap(
        FontIcon::pixmap(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 22,
                         s.onSurfaceVariant(), ratio));
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, s.onSurface);
    m_title->setPalette(pal);
}

} // namespace velkaris
