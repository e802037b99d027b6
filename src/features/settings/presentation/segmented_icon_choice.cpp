/*
 * Builds a row of checkable buttons that act as one choice, with each button's list position as
 * its group id. A click moves the stored selection, recolours the row and then hands the index to
 * the caller's action. Icons and borders are set in one restyling pass, run at construction, after
 * a new choice and on a palette change.
 */
#include "segmented_icon_choice.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace velkaris {

namespace segmented_icon_choice_impl {
constexpr int kSegmentIcon = 18;
constexpr int kSegmentWidth = 40;
constexpr int kSegmentHeight = 32;
} // namespace segmented_icon_choice_impl
using namespace segmented_icon_choice_impl;

SegmentedIconChoice::SegmentedIconChoice(QList<Segment> segments, int selected, std::function<void(int)> onChosen,
                                         QWidget* parent)
    : QWidget(parent), m_segments(std::move(segments)), m_selected(selected), m_onChosen(std::move(onChosen)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (int i = 0; i < m_segments.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        button->setChecked(i == m_selected);
        button->setToolTip(m_segments[i].tooltip);
        button->setAccessibleName(m_segments[i].tooltip);
        button->setFixedSize(kSegmentWidth, kSegmentHeight);
        button->setIconSize(QSize(kSegmentIcon, kSegmentIcon));
        button->setCursor(Qt::PointingHandCursor);
        button->setObjectName(QStringLiteral("segment%1").arg(i));
        m_group->addButton(button, i);
        m_buttons << button;
        row->addWidget(button);
    }
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        // The exclusive group also reports a click on the segment that is already checked; without
        // this check the action would run again for an unchanged choice.
        if (id == m_selected) return;
        // Stored before the restyle, which reads it, and before the action, so a caller asking
        // selected() from inside the action gets the new index.
        m_selected = id;
        restyle();
        if (m_onChosen) m_onChosen(id);
    });
    restyle();
}

QToolButton* SegmentedIconChoice::segment(int index) const {
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

void SegmentedIconChoice::restyle() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QColor border = scheme.outlineVariant();
    for (int i = 0; i < m_buttons.size(); ++i) {
        const bool on = i == m_selected;
        QToolButton* b = m_buttons[i];
        const QColor ink = on ? scheme.onPrimaryContainer : scheme.onSurfaceVariant();
        b->setIcon(FontIcon::icon(m_segments[i].icon, ink));
        // The outer segments round their outer corners only; neighbours share
        // one border line.
        const QString radius = i == 0 ? QStringLiteral("border-top-left-radius: 8px; border-bottom-left-radius: 8px;")
                               : i == m_buttons.size() - 1
                                   ? QStringLiteral("border-top-right-radius: 8px; border-bottom-right-radius: 8px;")
                                   : QString();
        // With three segments, 0 has a full border and rounded left corners, 1 drops its left
        // border and stays square, and 2 drops it too and rounds its right corners.
        b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; %2 %3 background: %4; }")
                             .arg(border.name(), radius, i > 0 ? QStringLiteral("border-left: none;") : QString(),
                                  on ? scheme.primaryContainer.name() : QStringLiteral("transparent")));
    }
}

void SegmentedIconChoice::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The icons are tinted and the colours written into the style sheets, so neither follows a new
    // palette by itself.
    if (event->type() == QEvent::PaletteChange) restyle();
}

} // namespace velkaris
