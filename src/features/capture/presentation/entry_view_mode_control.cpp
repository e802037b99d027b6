// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "entry_view_mode_control.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace velkaris {

// The two buttons are checkable but belong to no button group: m_mode alone decides which one is
// checked, and restyle() applies it. The callback may be empty.
EntryViewModeControl::EntryViewModeControl(Choose onChoose, QWidget* parent)
    : QWidget(parent), m_onChoose(std::move(onChoose)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_current = new QToolButton(this);
    m_current->setObjectName(QStringLiteral("entryModeCurrent"));
    m_proven = new QToolButton(this);
    m_proven->setObjectName(QStringLiteral("entryModeProven"));
    for (QToolButton* b : {m_current, m_proven}) {
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(38);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(b, 1);
    }
    connect(m_current, &QToolButton::clicked, this, [this] {
        // The click has already toggled the button, so it is set back to what m_mode says. In
        // current mode a click on Proven checks it, its handler unchecks it again and then reports
        // proven; the highlight moves once the host calls setMode().
        m_current->setChecked(m_mode == EntryViewMode::current);
        if (m_onChoose)
            m_onChoose(EntryViewMode::current);
    });
    connect(m_proven, &QToolButton::clicked, this, [this] {
        m_proven->setChecked(m_mode == EntryViewMode::proven);
        if (m_onChoose)
            m_onChoose(EntryViewMode::proven);
    });
    retranslate();
    restyle();
}

// Does not call m_onChoose: setChecked() emits no clicked(), so the host can call this from inside
// the callback without a loop.
void EntryViewModeControl::setMode(EntryViewMode mode) {
    m_mode = mode;
    restyle();
}

void EntryViewModeControl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void EntryViewModeControl::retranslate() {
    m_current->setText(tr("Current"));
    m_proven->setText(tr("Proven"));
}

void EntryViewModeControl::restyle() {
    const KitColorScheme& s = KitColorScheme::of(this);
    const bool current = m_mode == EntryViewMode::current;
    m_current->setChecked(current);
    m_proven->setChecked(!current);
    const QColor selectedText = s.dark ? s.onSurface : s.onPrimaryContainer;
    // A style sheet colours the text but not the icon, so the icons are drawn again in the colour
    // that matches their segment.
    m_current->setIcon(FontIcon::icon(QStringLiteral("edit_note"), current ? selectedText : s.onSurface));
    m_proven->setIcon(FontIcon::icon(QStringLiteral("verified"), current ? s.onSurface : selectedText));
    // The checked background is written as HexArgb because a plain name() would drop the alpha and
    // turn the tint into a solid colour.
    const QString base =
        QStringLiteral("QToolButton { border: 1px solid %1; padding: 6px 14px; color: %2; background: "
                       "transparent; font-weight: 600; }"
                       "QToolButton:checked { background: %3; color: %4; }")
            .arg(s.outline.name(), s.onSurface.name(),
                 withOpacity(s.primary, s.dark ? 0.32 : 0.18).name(QColor::HexArgb), selectedText.name());
    // A radius of 19 px is half of the 38 px minimum height, which makes the outer ends round. The
    // left segment has no right border, so the shared edge is drawn once.
    m_current->setStyleSheet(base + QStringLiteral("QToolButton { border-top-left-radius: 19px; "
                                                   "border-bottom-left-radius: 19px; border-right: none; }"));
    m_proven->setStyleSheet(base + QStringLiteral("QToolButton { border-top-right-radius: 19px; "
                                                  "border-bottom-right-radius: 19px; }"));
}

} // namespace velkaris
