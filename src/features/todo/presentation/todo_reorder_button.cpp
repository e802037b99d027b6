/*
 * Opens a menu of three moves and forwards each choice to the matching callback in the moves last
 * set. Whether a callback is present also decides whether its action is enabled, so one structure
 * drives both. Texts and icons are applied by two separate methods, run once at construction and
 * again when the language or the palette changes.
 */
#include "todo_reorder_button.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace velkaris {

TodoReorderButton::TodoReorderButton(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("todoReorderButton"));
    setAutoRaise(true);
    setFixedSize(32, 32);
    setIconSize(QSize(16, 16));
    setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("todoReorderMenu"));
    // Created without text; retranslate fills it in, so the wording is kept in one place.
    m_up = m_menu->addAction(QString());
    m_down = m_menu->addAction(QString());
    m_end = m_menu->addAction(QString());
    connect(m_up, &QAction::triggered, this, [this] {
        // Looked up when triggered, so the newest moves apply. The test matters because calling an
        // empty std::function throws.
        if (m_moves.moveUp)
            m_moves.moveUp();
    });
    connect(m_down, &QAction::triggered, this, [this] {
        if (m_moves.moveDown)
            m_moves.moveDown();
    });
    connect(m_end, &QAction::triggered, this, [this] {
        if (m_moves.moveToEnd)
            m_moves.moveToEnd();
    });
    setMenu(m_menu);
    retranslate();
    repaintIcons();
}

// Has to be called again whenever the possible moves change, as an action's enabled state is
// worked out only here.
void TodoReorderButton::setMoves(const TodoCardMoves& moves) {
    m_moves = moves;
    m_up->setEnabled(bool(moves.moveUp));
    m_down->setEnabled(bool(moves.moveDown));
    m_end->setEnabled(bool(moves.moveToEnd));
}

void TodoReorderButton::retranslate() {
    setToolTip(tr("Move list"));
    setAccessibleName(tr("Move list"));
    m_up->setText(tr("Move up"));
    m_down->setText(tr("Move down"));
    m_end->setText(tr("Move to end"));
}

void TodoReorderButton::repaintIcons() {
    // The look comes from the card: the style sheet gives tool buttons a
    // transparent window colour of their own, which would read as dark.
    const KitColorScheme& scheme = KitColorScheme::of(parentWidget() ? parentWidget() : this);
    // The colour is baked into the icons, so they have to be made anew for another palette.
    const QColor color = scheme.onSurfaceVariant();
    setIcon(FontIcon::icon(u"swap_vert", color));
    m_up->setIcon(FontIcon::icon(u"arrow_upward", color));
    m_down->setIcon(FontIcon::icon(u"arrow_downward", color));
    m_end->setIcon(FontIcon::icon(u"vertical_align_bottom", color));
}

void TodoReorderButton::paintEvent(QPaintEvent*) {
    // A plain icon button: the menu it opens needs no arrow of its own.
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Cleared only in this local copy of the style option, so the arrow is not drawn but a click
    // still opens the menu.
    option.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

void TodoReorderButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        repaintIcons();
}

} // namespace velkaris
