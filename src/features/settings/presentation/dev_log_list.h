#pragma once

// The developer log's line list: one row per buffer entry with its time,
// level, tag and message in four columns, the message wrapping and in the
// colour of the entry's level. Rows are measured once per width and painted
// only while they are in view, so whole buffers can be shown.
//
// The view follows new lines while it is at (or within 80 px of) the end and
// stays put while the user reads further up; a new filter always returns to
// the end. A click on a message opens it as selectable text in its place.

#include "core/debug/app_log_buffer.h"
#include "features/settings/domain/parsed_log_message.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QPointer>

#include <optional>
#include <unordered_map>
#include <vector>

class QPlainTextEdit;

namespace velkaris {

class DevLogList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kTimeWidth = 88;
    static constexpr int kLevelWidth = 34;
    static constexpr int kTagWidth = 100;
    // Between the columns.
    static constexpr int kColumnGap = 6;
    static constexpr int kRowGap = 6;
    static constexpr int kSidePadding = 12;
    // Closer to the end than this counts as "at the end".
    static constexpr int kStickDistance = 80;

    explicit DevLogList(QWidget* parent = nullptr);

    // Shows `entries` (from `filter`): a new filter returns to the end; more
    // or other lines return to the end only while the view is there.
    void setEntries(std::vector<AppLogEntry> entries, DevLogFilter filter);
    const std::vector<AppLogEntry>& entries() const { return m_entries; }
    DevLogFilter filter() const { return m_filter; }
    bool sticksToEnd() const { return m_stick; }

    // The parsed columns of row `index` (cached).
    const ParsedLogMessage& parsed(int index) const;
    // Where row `index` starts, in content pixels, and the whole height.
    int rowTop(int index) const;
    int contentHeight() const { return m_tops.empty() ? 0 : m_tops.back(); }
    // The row under a viewport position, or -1.
    int rowAt(const QPoint& viewportPos) const;
    // Where the message column starts.
    static int messageLeft();

    QColor levelColor(LogLevel level) const;
    QString timeText(const AppLogEntry& entry) const;
    // The open text of a message clicked for selection, if any.
    QPlainTextEdit* selectableMessage() const { return m_selectable; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void rememberStick();
    void jumpToEnd();
    void relayout();
    void updateScrollRange();
    int messageWidth() const;
    int lineHeight() const;
    int messageLines(int index) const;
    QRect messageRect(int index) const;
    void openSelectable(int index);
    void closeSelectable();

    std::vector<AppLogEntry> m_entries;
    DevLogFilter m_filter = DevLogFilter::all;
    bool m_stick = true;
    bool m_jumpScheduled = false;
    QFont m_font;
    // Cumulative row tops; one more element than rows.
    std::vector<int> m_tops;
    // Per sequence number: parsed columns and, for the current width, lines.
    mutable std::unordered_map<std::int64_t, ParsedLogMessage> m_parsed;
    mutable std::unordered_map<std::int64_t, int> m_lines;
    int m_linesWidth = -1;
    QPointer<QPlainTextEdit> m_selectable;
    int m_selectableRow = -1;
};

} // namespace velkaris
