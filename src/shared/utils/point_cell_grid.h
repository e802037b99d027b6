#pragma once

// Points bucketed by rectangular cells at least as wide and as tall as the
// reach asked for on each axis: two points closer than that on both axes lie
// in the same or neighbouring cells. Layouts whose forces act only between
// shapes that come close use it to look at the neighbouring cells alone and
// still see every pair that acts.

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace velkaris {

class PointCellGrid {
public:
    // Buckets the points (x[i], y[i]); a cell is at least `reachX` wide and
    // `reachY` tall, and larger when the points lie so far apart that there
    // would be many more cells than points.
    void build(std::span<const double> x, std::span<const double> y, double reachX, double reachY);

    // Calls `visit` with every point in the cells around point i's (i itself
    // included), cell by cell, each cell's points in ascending order.
    template <class Visit> void around(int i, Visit&& visit) const {
        const int col = m_colOf[std::size_t(i)], row = m_rowOf[std::size_t(i)];
        for (int r = std::max(row - 1, 0); r <= std::min(row + 1, m_rows - 1); ++r) {
            for (int c = std::max(col - 1, 0); c <= std::min(col + 1, m_cols - 1); ++c) {
                const std::size_t cell = cellIndex(c, r);
                for (int k = m_start[cell]; k < m_start[cell + 1]; ++k)
                    visit(m_items[std::size_t(k)]);
            }
        }
    }

    // How many pairs the neighbouring cells hold, each counted from both
    // sides: when it comes near the square of the points, the cells sort
    // out nothing.
    double pairEstimate() const;

private:
    std::size_t cellIndex(int col, int row) const { return std::size_t(row) * std::size_t(m_cols) + std::size_t(col); }
    int population(int col, int row) const;

    int m_cols = 1, m_rows = 1;
    // The points of cell c are m_items[m_start[c]] … m_items[m_start[c + 1] - 1].
    std::vector<int> m_start;
    std::vector<int> m_items;
    std::vector<int> m_colOf, m_rowOf;
};

} // namespace velkaris
