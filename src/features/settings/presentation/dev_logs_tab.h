#pragma once

// The "Logs" tab of the developer log: a choice of filter (all, app,
// verification client, warnings), the number of lines the filter shows, and
// the lines themselves or a note why there are none. It follows both log
// buffers while it lives.

#include "core/debug/dev_log_filter.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QStackedWidget;

namespace velkaris {

class DevLogList;

class DevLogsTab : public QWidget {
    Q_OBJECT
public:
    DevLogsTab(DevLogFilter filter, std::function<void(DevLogFilter)> onFilterChosen, QWidget* parent = nullptr);

    void setFilter(DevLogFilter filter);
    DevLogFilter filter() const { return m_filter; }

    // The count line for `count` lines, with the note on dropped lines.
    static QString countText(int count, bool capped);
    // Why a filter shows nothing: no lines at all, or none that match.
    static QString emptyText(DevLogFilter filter);

    DevLogList* list() const { return m_list; }
    QLabel* countLabel() const { return m_count; }
    QLabel* emptyLabel() const { return m_empty; }
    QAbstractButton* segment(DevLogFilter filter) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void refreshSoon();
    void retranslate();
    void restyle();

    DevLogFilter m_filter;
    std::function<void(DevLogFilter)> m_onFilterChosen;
    QButtonGroup* m_segments;
    QLabel* m_count;
    QStackedWidget* m_stack;
    QLabel* m_empty;
    DevLogList* m_list;
    bool m_refreshPending = false;
};

} // namespace velkaris
