#pragma once

// The summary panel of the to-do screen: the counts of lists and tasks, the
// share of ticked tasks as a bar, and the completion filter as four segments.

#include "features/todo/domain/todo_completion_filter.h"
#include "features/todo/domain/todo_stats.h"

#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;

namespace velkaris {

class TodoProgressBar;

class TodoStatsHeader : public QWidget {
    Q_OBJECT
public:
    using FilterChanged = std::function<void(TodoCompletionFilter)>;

    explicit TodoStatsHeader(FilterChanged onFilterChanged, QWidget* parent = nullptr);

    void setStats(const TodoStats& stats, TodoCompletionFilter filter);

    QString countsText() const;
    TodoProgressBar* progressBar() const { return m_bar; }
    QAbstractButton* segment(TodoCompletionFilter filter) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void refreshColors();

    FilterChanged m_onFilterChanged;
    TodoStats m_stats;
    TodoCompletionFilter m_filter = TodoCompletionFilter::all;
    QLabel* m_counts;
    TodoProgressBar* m_bar;
    std::vector<QAbstractButton*> m_segments;
};

} // namespace velkaris
