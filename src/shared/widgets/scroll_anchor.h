#pragma once

// Keeps a list's place while its rows are taken out and built again: the
// row at the top of the view stays where it was, or, when that row is gone,
// its nearest neighbour that is still there (the rows below it first, then
// those above). A list scrolled to its very top stays at the top, so rows
// that arrive above it come into view.

#include <QtGlobal>

#include <vector>

class QScrollArea;
class QWidget;

namespace velkaris {

class ScrollAnchor {
public:
    struct Row {
        qint64 key;
        QWidget* widget;
    };

    // Notes the first of `rows` (in list order, children of the area's
    // content) that reaches into the view. Empty when the list is at its top
    // or shows none of them.
    static ScrollAnchor capture(const QScrollArea* area, const std::vector<Row>& rows);

    bool isEmpty() const { return m_below.empty(); }
    // The index in `keys` of the row to keep in place: the anchor, else its
    // nearest neighbour found there; -1 when none is.
    int indexIn(const std::vector<qint64>& keys) const;
    // Lays out the area's content and scrolls so that `row` sits where the
    // anchor sat.
    void restore(QScrollArea* area, QWidget* row) const;

private:
    std::vector<qint64> m_below; // the anchor, then the rows after it in order
    std::vector<qint64> m_above; // the rows before it, nearest first
    int m_offset = 0;            // the anchor's top, relative to the view's top
};

} // namespace velkaris
