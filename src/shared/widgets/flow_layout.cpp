/*
 * Arranges items in wrapping rows and reports the height that a given width needs. One function,
 * `place`, does the row breaking for both measuring and moving, so the height reported for a width
 * matches the rows that are later laid out. The layout owns its items and deletes those it still
 * holds when it is destroyed.
 */
#include "shared/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace velkaris {

FlowLayout::FlowLayout(double horizontalSpacing, double verticalSpacing, QWidget* parent)
    : QLayout(parent), m_hSpace(horizontalSpacing), m_vSpace(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// A dry run: only the width matters for the row breaks, so the rectangle has no height and no item
// is moved.
int FlowLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
    QSize size;
    // Rows can wrap down to one item each, so the widest and the tallest minimum are enough, not
    // their sum.
    for (const QLayoutItem* item : m_items) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One row of everything: the width it would like.
    int width = 0;
    int height = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        const QSize s = m_items.at(i)->sizeHint();
        width += s.width() + (i > 0 ? int(std::ceil(m_hSpace)) : 0);
        height = std::max(height, s.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

// Returns the height used, margins included, and moves the items only when `apply` is set.
// Positions stay fractional until the end, so rounding errors do not add up along a row.
int FlowLayout::place(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        QSize size;
        double x;
    };
    std::vector<std::vector<Placed>> rows(1);
    double x = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint();
        // An item goes to a new row when its right edge would pass the area. With width 100,
        // spacing 8 and items 40, 40 and 30 wide, the third would start at 96 and end at 126, so
        // it wraps. The first item of a row is accepted even if it is too wide; otherwise an empty
        // row would be left above it.
        if (!rows.back().empty() && x + s.width() > area.width()) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back({item, s, x});
        x += s.width() + m_hSpace;
    }
    double y = area.top();
    for (const auto& row : rows) {
        if (row.empty()) continue;
        int rowHeight = 0;
        for (const auto& p : row) rowHeight = std::max(rowHeight, p.size.height());
        const double used = row.back().x + row.back().size.width();
        // The spacing after the last item is not counted in `used`, so end-aligned rows touch the
        // right edge. A row wider than the area gets no shift and starts at the left.
        const double shift = m_alignEnd ? std::max(0.0, area.width() - used) : 0.0;
        if (apply) {
            for (const auto& p : row) {
                p.item->setGeometry(QRect(QPoint(area.left() + int(std::round(p.x + shift)), int(std::round(y))),
                                          p.size));
            }
        }
        y += rowHeight + m_vSpace;
    }
    // Each filled row added a gap below itself, and the last one is taken off: two rows of 20 with
    // spacing 4 reach 48 and give 44. The first row is empty only when there is nothing to show,
    // and then there is no gap to remove.
    const double height = y - area.top() - (rows.front().empty() ? 0 : m_vSpace);
    const QMargins m = contentsMargins();
    return int(std::ceil(std::max(0.0, height))) + m.top() + m.bottom();
}

} // namespace velkaris
