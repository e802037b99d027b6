// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "todo_stats_header.h"

#include "shared/widgets/kit_theme.h"
#include "todo_colors.h"
#include "todo_filter_segment.h"
#include "todo_progress_bar.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velkaris {

namespace todo_stats_detail {
// The position in this array is the index into m_segments and into the names in retranslate(). A
// change of order or length here has to be made in those names too.
constexpr TodoCompletionFilter kSegmentOrder[] = {TodoCompletionFilter::all, TodoCompletionFilter::openFirst,
                                                  TodoCompletionFilter::open, TodoCompletionFilter::done};
} // namespace todo_stats_detail

TodoStatsHeader::TodoStatsHeader(FilterChanged onFilterChanged, QWidget* parent)
    : QWidget(parent), m_onFilterChanged(std::move(onFilterChanged)) {
    setObjectName(QStringLiteral("todoStatsHeader"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(0);
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("todoStatsCounts"));
    QFont small = m_counts->font();
    small.setPixelSize(11);
    small.setWeight(QFont::Medium);
    m_counts->setFont(small);
    column->addWidget(m_counts);
    column->addSpacing(8);
    m_bar = new TodoProgressBar(4, this);
    column->addWidget(m_bar);
    column->addSpacing(10);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    const int n = int(std::size(todo_stats_detail::kSegmentOrder));
    for (int i = 0; i < n; ++i) {
        // With four segments, index 0 gets the first edge, 1 and 2 the middle one and 3 the last.
        const auto edge =
            i == 0 ? TodoFilterSegment::Edge::first
                   : (i == n - 1 ? TodoFilterSegment::Edge::last : TodoFilterSegment::Edge::middle);
        auto* segment = new TodoFilterSegment(edge, this);
        const TodoCompletionFilter value = todo_stats_detail::kSegmentOrder[i];
        segment->setObjectName(QStringLiteral("todoFilter_") + todoCompletionFilterName(value));
        group->addButton(segment);
        segments->addWidget(segment);
        // Qt emits clicked for user clicks but not for setChecked(), so setStats() can mark a
        // segment without reporting a filter change back to the owner.
        connect(segment, &QAbstractButton::clicked, this, [this, value] {
            if (m_onFilterChanged)
                m_onFilterChanged(value);
        });
        m_segments.push_back(segment);
    }
    column->addLayout(segments);
    retranslate();
    refreshColors();
}

// Gives null for a filter that has no segment in kSegmentOrder.
QAbstractButton* TodoStatsHeader::segment(TodoCompletionFilter filter) const {
    for (std::size_t i = 0; i < m_segments.size(); ++i)
        if (todo_stats_detail::kSegmentOrder[i] == filter)
            return m_segments[i];
    return nullptr;
}

// Takes the filter from outside as the one to show and does not call m_onFilterChanged. The stats
// are stored because retranslate() builds the counts from them again after a language change.
void TodoStatsHeader::setStats(const TodoStats& stats, TodoCompletionFilter filter) {
    m_stats = stats;
    m_filter = filter;
    // In an exclusive group Qt ignores the unchecking of the checked button; checking the new one
    // is what releases the old, so the order of these calls does not matter.
    for (std::size_t i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(todo_stats_detail::kSegmentOrder[i] == filter);
    // Without tasks the bar gets no value, which avoids dividing by zero. The cast makes the
    // division a floating-point one: 3 done of 4 gives 0.75.
    m_bar->setValue(stats.taskCount == 0 ? std::nullopt
                                         : std::optional<double>(double(stats.doneCount) / stats.taskCount));
    retranslate();
}

QString TodoStatsHeader::countsText() const {
    return m_counts->text();
}

// The %n forms let a translation choose the plural by number. Untranslated, 2 lists with 5 tasks,
// 2 of them done, read "2 lists · 5 tasks · 3 open · 2 done".
void TodoStatsHeader::retranslate() {
    const QString dot = QStringLiteral(" · ");
    m_counts->setText(tr("%n lists", nullptr, m_stats.listCount) + dot + tr("%n tasks", nullptr, m_stats.taskCount) +
                      dot + QString::number(m_stats.openCount) + tr(" open · ") +
                      QString::number(m_stats.doneCount) + tr(" done"));
    const QString names[] = {tr("All"), tr("Open↑"), tr("Open"), tr("Done")};
    for (std::size_t i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setText(names[i]);
}

// Sets the colours that the children keep themselves, so a palette change has to pass through here
// again. The label's palette is changed, not this widget's, so changeEvent() is not triggered
// anew.
void TodoStatsHeader::refreshColors() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_bar->setColors(TodoColors::amber(), withOpacity(scheme.surface, 0.55));
    QPalette pal = m_counts->palette();
    pal.setColor(QPalette::WindowText, scheme.onSurfaceVariant());
    m_counts->setPalette(pal);
}

// Reads the scheme at each paint, so the panel colour needs no refresh in refreshColors().
void TodoStatsHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(scheme.primaryContainer, scheme.dark ? 0.35 : 0.45));
    p.drawRoundedRect(QRectF(rect()), 14, 14);
}

void TodoStatsHeader::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        refreshColors();
}

} // namespace velkaris
