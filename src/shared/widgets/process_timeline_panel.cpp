/*
 * Stacks an optional heading over a column of rows that holds the timeline and whatever the owner
 * adds. The outer layout has the heading at place 0 once setHeading has run, and m_rows below it
 * takes the bars, lines and stretches in the order of the calls. Bars and lines are handed back to
 * the caller, who fills and shows them; their widgets belong to the panel.
 */
#include "shared/widgets/process_timeline_panel.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/process_timeline.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velkaris {

namespace process_timeline_panel_detail {
constexpr int kIconSize = 24;
constexpr int kIconGap = 10;
// The scroll area's frame-free edge beside the panel.
constexpr int kScrollEdge = 4;
} // namespace process_timeline_panel_detail

ProcessTimelinePanel::ProcessTimelinePanel(QList<ProcessStepData> steps, int spacing, QWidget* parent)
    : QWidget(parent) {
    // The heading, once there is one, stands above the rows in a column of
    // its own, so its gap does not depend on the rows' spacing.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kHeadingGap);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(spacing);
    // The outer layout takes ownership of the rows' layout here.
    column->addLayout(m_rows);
    m_timeline = new ProcessTimeline(std::move(steps), this);
    m_rows->addWidget(m_timeline);
}

// The first call builds the heading; later calls only exchange its icon and title.
void ProcessTimelinePanel::setHeading(const QString& iconName, const QString& title) {
    namespace d = process_timeline_panel_detail;
    if (!m_heading) {
        m_heading = new QWidget(this);
        // giveSpareHeightToSteps may have been called before there was a heading, so its wish is
        // applied now.
        keepHeadingHeight();
        auto* row = new QHBoxLayout(m_heading);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(d::kIconGap);
        m_icon = new QLabel(m_heading);
        m_icon->setFixedSize(d::kIconSize, d::kIconSize);
        m_title = new QLabel(m_heading);
        m_title->setFont(kitFont(KitTextRole::titleMedium, font()));
        row->addWidget(m_icon);
        row->addWidget(m_title, 1);
        // The constructor installed a QVBoxLayout on this widget, which the cast relies on. Place
        // 0 puts the heading above the rows.
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_heading);
    }
    m_iconName = iconName;
    paintIcon();
    m_title->setText(title);
}

void ProcessTimelinePanel::giveSpareHeightToSteps() {
    m_spareHeightToSteps = true;
    keepHeadingHeight();
}

// Acts only once both the heading and the request exist, so either may come first.
void ProcessTimelinePanel::keepHeadingHeight() {
    if (m_heading && m_spareHeightToSteps)
        m_heading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The pixmap has its colour drawn in, so changeEvent calls this again for a new palette. An empty
// name leaves the present pixmap as it is.
void ProcessTimelinePanel::paintIcon() {
    if (m_icon && !m_iconName.isEmpty())
        m_icon->setPixmap(FontIcon::pixmap(m_iconName, process_timeline_panel_detail::kIconSize,
                                           KitColorScheme::of(this).primary, devicePixelRatioF()));
}

// The timeline's place is looked up on each call, as earlier calls have moved it. The first widget
// goes to 0 and its gap to 1, which puts the timeline at 2; a second widget then goes in at 2,
// below the first.
void ProcessTimelinePanel::addAboveSteps(QWidget* widget, int gapBelow) {
    const int at = m_rows->indexOf(m_timeline);
    m_rows->insertWidget(at, widget);
    m_rows->insertSpacing(at + 1, gapBelow);
}

QProgressBar* ProcessTimelinePanel::addBar() {
    auto* bar = new QProgressBar(this);
    bar->setRange(0, kBarSteps);
    bar->setTextVisible(false);
    bar->setFixedHeight(kBarHeight);
    // Hidden explicitly, so showing the panel does not show the bar too. While hidden it takes no
    // room in the layout.
    bar->hide();
    m_rows->addWidget(bar);
    return bar;
}

QLabel* ProcessTimelinePanel::addLine() {
    return addLine(LineStyle{});
}

QLabel* ProcessTimelinePanel::addLine(LineStyle style) {
    auto* label = new QLabel(this);
    if (style.centred)
        label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(style.wrap);
    if (style.small)
        label->setFont(kitFont(KitTextRole::bodySmall, label->font()));
    label->hide();
    m_rows->addWidget(label);
    return label;
}

void ProcessTimelinePanel::addStretch() {
    m_rows->addStretch(1);
}

QScrollArea* ProcessTimelinePanel::placeInScrollArea(int width, QWidget* parent) {
    setFixedWidth(width);
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area becomes the panel's parent and owner, so deleting it deletes the panel. As
    // the panel's width is fixed, resizing follows the area in height only.
    scroll->setWidget(this);
    // A panel 400 wide asks for an area of at least 404.
    scroll->setMinimumWidth(width + process_timeline_panel_detail::kScrollEdge);
    return scroll;
}

void ProcessTimelinePanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintIcon();
}

} // namespace velkaris
