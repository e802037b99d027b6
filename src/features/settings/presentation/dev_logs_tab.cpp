// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "dev_logs_tab.h"

#include "core/debug/app_log_buffer.h"
#include "dev_log_list.h"
#include "shared/widgets/kit_theme.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace velkaris {

namespace dev_logs_tab_impl {
// The segments, in the order they are shown.
constexpr std::array<DevLogFilter, 4> kSegmentOrder{DevLogFilter::all, DevLogFilter::app, DevLogFilter::lumivex,
                                                   DevLogFilter::warnings};
} // namespace dev_logs_tab_impl
using namespace dev_logs_tab_impl;

// Creates the widgets first and calls retranslate(), restyle() and refresh() last, because those
// three use m_segments, m_count, m_empty and m_list without checking that they exist. A click on a
// segment only reports the choice through onFilterChosen. m_filter itself changes in setFilter(),
// so the owner has to call that for the list to follow.
DevLogsTab::DevLogsTab(DevLogFilter filter, std::function<void(DevLogFilter)> onFilterChosen, QWidget* parent)
    : QWidget(parent), m_filter(filter), m_onFilterChosen(std::move(onFilterChosen)) {
    setObjectName(QStringLiteral("devLogsTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(6);

    auto* segmentsHolder = new QWidget;
    auto* segmentsRow = new QHBoxLayout(segmentsHolder);
    segmentsRow->setContentsMargins(12, 0, 12, 0);
    segmentsRow->setSpacing(0);
    m_segments = new QButtonGroup(this);
    m_segments->setExclusive(true);
    for (const DevLogFilter f : kSegmentOrder) {
        auto* button = new QPushButton(segmentsHolder);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setObjectName(QStringLiteral("devLogSegment%1").arg(int(f)));
        // The id of a button is the numeric value of its filter. The idClicked handler casts it
        // back and segment() looks the button up by it, so the ids must stay in step with
        // DevLogFilter.
        m_segments->addButton(button, int(f));
        segmentsRow->addWidget(button);
    }
    segmentsRow->addStretch(1);
    // The choice scrolls sideways when the window is too narrow for it.
    auto* segmentsScroll = new QScrollArea(this);
    segmentsScroll->setObjectName(QStringLiteral("devLogSegments"));
    segmentsScroll->setFrameShape(QFrame::NoFrame);
    segmentsScroll->setWidgetResizable(true);
    segmentsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    segmentsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    segmentsScroll->setWidget(segmentsHolder);
    segmentsScroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which turns this property on for the widget it takes over.
    segmentsHolder->setAutoFillBackground(false);
    segmentsScroll->setFixedHeight(segmentsHolder->sizeHint().height() + 4);
    column->addWidget(segmentsScroll);
    // idClicked follows a user's click, not setChecked(), so the check mark set in refresh() does
    // not come back here as a new choice. A click on the segment already in use ends at the
    // comparison.
    connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) {
        const auto chosen = static_cast<DevLogFilter>(id);
        if (chosen == m_filter) return;
        if (m_onFilterChosen) m_onFilterChosen(chosen);
    });

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("devLogCount"));
    m_count->setContentsMargins(12, 0, 12, 0);
    column->addWidget(m_count);

    m_stack = new QStackedWidget(this);
    m_empty = new QLabel(m_stack);
    m_empty->setObjectName(QStringLiteral("devLogEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_stack->addWidget(m_empty);
    m_list = new DevLogList(m_stack);
    m_stack->addWidget(m_list);
    column->addWidget(m_stack, 1);

    // Both buffers are followed whatever the filter is, as the note for an empty list depends on
    // them too. With the tab as context object, the connections end when it is destroyed.
    connect(&AppLogBuffer::instance(), &AppLogBuffer::changed, this, [this] { refreshSoon(); });
    connect(&AppLogBuffer::lumivex(), &AppLogBuffer::changed, this, [this] { refreshSoon(); });
    retranslate();
    restyle();
    refresh();
}

// Gives null for a filter that has no button. refresh() checks for that; retranslate() and
// restyle() do not need to, because they ask only for filters from kSegmentOrder.
QAbstractButton* DevLogsTab::segment(DevLogFilter filter) const { return m_segments->button(int(filter)); }

// Does not call m_onFilterChosen, so the owner can call this from inside that callback without a
// loop. The list is rebuilt at once instead of through refreshSoon().
void DevLogsTab::setFilter(DevLogFilter filter) {
    if (filter == m_filter) return;
    m_filter = filter;
    refresh();
}

// The number is written without group separators: 1500 lines with `capped` set read "1500 lines
// (older lines dropped)" in the source language.
QString DevLogsTab::countText(int count, bool capped) {
    return QString::number(count) + (capped ? tr(" lines (older lines dropped)") : tr(" lines"));
}

// Looks at the size of the whole buffers, not at the filtered lines, so it is meant for a filter
// already known to show nothing. With 12 app lines, none of them a warning, and an empty Lumivex
// buffer, `warnings` gives "No lines match this filter." while `lumivex` gives "No log lines yet."
QString DevLogsTab::emptyText(DevLogFilter filter) {
    const bool appLines = AppLogBuffer::instance().size() > 0;
    const bool lumivexLines = AppLogBuffer::lumivex().size() > 0;
    bool any = false;
    switch (filter) {
    case DevLogFilter::app: any = appLines; break;
    case DevLogFilter::lumivex: any = lumivexLines; break;
    case DevLogFilter::all:
    case DevLogFilter::warnings: any = appLines || lumivexLines; break;
    }
    return any ? tr("No lines match this filter.") : tr("No log lines yet.");
}

void DevLogsTab::refreshSoon() {
    // A burst of lines rebuilds the list once, on the next turn of the loop.
    if (m_refreshPending) return;
    m_refreshPending = true;
    // The tab is the timer's context, so the call is dropped if the tab is destroyed before the
    // loop turns. If 50 changes arrive in one turn, the first sets the flag and the other 49
    // return early.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void DevLogsTab::refresh() {
    // Cleared before the lines are read, so that a later change can schedule the next rebuild.
    // When setFilter() gets here while a timer is waiting, that timer still fires and simply
    // rebuilds once more.
    m_refreshPending = false;
    if (QAbstractButton* b = segment(m_filter)) b->setChecked(true);
    std::vector<AppLogEntry> lines = combineDevLogs(m_filter);
    m_count->setText(countText(int(lines.size()), devLogsCapped(m_filter)));
    if (lines.empty()) {
        m_empty->setText(emptyText(m_filter));
        m_stack->setCurrentWidget(m_empty);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
    // Comes last because the move gives up `lines`, which the count and the empty check above
    // still need. An empty result is passed on as well, so the list is not left with the entries
    // of the previous filter.
    m_list->setEntries(std::move(lines), m_filter);
}

// The labels are matched to kSegmentOrder by position, so a change to one array needs the same
// change in the other. The count and the empty note are not set here; refresh() writes those.
void DevLogsTab::retranslate() {
    const std::array<QString, 4> labels{tr("All"), tr("App"), tr("Lumivex"), tr("Warnings")};
    for (std::size_t i = 0; i < kSegmentOrder.size(); ++i) segment(kSegmentOrder[i])->setText(labels[i]);
}

// The colours are written into the style sheets as fixed names, so they do not follow a new
// palette until this runs again.
void DevLogsTab::restyle() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QString border = scheme.outline.name();
    const QString text = scheme.onSurface.name();
    const QString selectedBack = scheme.primaryContainer.name();
    const QString selectedText = scheme.onPrimaryContainer.name();
    for (std::size_t i = 0; i < kSegmentOrder.size(); ++i) {
        const bool first = i == 0;
        const bool last = i + 1 == kSegmentOrder.size();
        // Only the outer ends of the row are rounded: segment 0 gets 16px on the left and 0 on the
        // right, segments 1 and 2 get 0 on both sides, and segment 3 gets 0 and 16px.
        const QString radius = QStringLiteral("border-top-left-radius: %1px; border-bottom-left-radius: %1px;"
                                              "border-top-right-radius: %2px; border-bottom-right-radius: %2px;")
                                   .arg(first ? 16 : 0)
                                   .arg(last ? 16 : 0);
        // The row has no spacing, so each segment after the first leaves out its left border; the
        // right border of its neighbour already draws the dividing line.
        segment(kSegmentOrder[i])
            ->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; %2 %3 padding: 6px 16px;"
                                           " color: %4; background: transparent; min-height: 20px; }"
                                           "QPushButton:checked { background: %5; color: %6; }")
                                .arg(border, first ? QString() : QStringLiteral("border-left: none;"), radius, text,
                                     selectedBack, selectedText));
    }
    m_count->setFont(kitFont(KitTextRole::labelSmall, font()));
    m_count->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant().name()));
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant().name()));
}

// A language change needs refresh() after retranslate(), because the count and the empty note are
// translated when they are built. A palette change leaves the texts alone and only needs the style
// sheets again.
void DevLogsTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        refresh();
    } else if (event->type() == QEvent::PaletteChange) {
        restyle();
    }
}

} // namespace velkaris
