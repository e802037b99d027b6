/*
 * Remembers a scroll position by row keys instead of widgets, so the old rows may be deleted in
 * between. Call capture before the rows go, indexIn with the new keys, then restore with the
 * widget at that index.
 */
#include "scroll_anchor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace velkaris {

ScrollAnchor ScrollAnchor::capture(const QScrollArea* area, const std::vector<Row>& rows) {
    ScrollAnchor anchor;
    const int top = area->verticalScrollBar()->value();
    if (top <= 0) return anchor;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QWidget* w = rows[i].widget;
        if (w->isHidden() || w->geometry().bottom() < top) continue;
        // Zero or negative for a row cut by the view's top: a row at 100 in a view scrolled to 120
        // gives -20.
        anchor.m_offset = w->y() - top;
        anchor.m_below.reserve(rows.size() - i);
        for (size_t j = i; j < rows.size(); ++j) anchor.m_below.push_back(rows[j].key);
        anchor.m_above.reserve(i);
        // Counts down from i - 1 to 0; testing before the decrement keeps the unsigned index from
        // wrapping when i is 0.
        for (size_t j = i; j-- > 0;) anchor.m_above.push_back(rows[j].key);
        break;
    }
    return anchor;
}

int ScrollAnchor::indexIn(const std::vector<qint64>& keys) const {
    if (isEmpty()) return -1;
    QHash<qint64, int> at;
    at.reserve(qsizetype(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) at.insert(keys[i], int(i));
    for (const std::vector<qint64>* side : {&m_below, &m_above}) {
        for (qint64 key : *side) {
            const auto found = at.constFind(key);
            if (found != at.cend()) return *found;
        }
    }
    return -1;
}

void ScrollAnchor::restore(QScrollArea* area, QWidget* row) const {
    if (!row) return;
    QWidget* content = area->widget();
    if (content && content->layout()) content->layout()->activate();
    // The area sizes its content and its scroll bar on this request; sent
    // now, so that the bar's range holds the rows before it is set.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(area, &request);
    // With offset -20 and the row now at 300, the bar goes to 320; the bar itself limits values
    // outside its range.
    area->verticalScrollBar()->setValue(row->y() - m_offset);
}

} // namespace velkaris
