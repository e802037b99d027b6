/*
 * Sorts point indices into a flat grid by counting: build sizes the cells, counts the points in
 * each, turns the counts into start offsets and fills the item list. Lookups and pairEstimate read
 * these arrays, so build must run first, and again when points move.
 */
#include "shared/utils/point_cell_grid.h"

#include <cmath>

namespace velkaris {

void PointCellGrid::build(std::span<const double> x, std::span<const double> y, double reachX,
                          double reachY) {
    const int n = int(x.size());
    if (n == 0) {
        // One empty cell still needs two offsets, since population reads c + 1.
        m_cols = m_rows = 1;
        m_start.assign(2, 0);
        m_items.clear();
        m_colOf.clear();
        m_rowOf.clear();
        return;
    }
    double minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
    for (int i = 1; i < n; ++i) {
        minX = std::min(minX, x[std::size_t(i)]);
        maxX = std::max(maxX, x[std::size_t(i)]);
        minY = std::min(minY, y[std::size_t(i)]);
        maxY = std::max(maxY, y[std::size_t(i)]);
    }
    // A little larger than the reach, so that rounding in the division below
    // never puts two points closer than the reach two cells apart; and no
    // more than a few cells per point across, nor in all.
    const double spanX = maxX - minX, spanY = maxY - minY;
    // The span term bounds the columns: 10 points spread over 2800 get cells at least 100 wide, so
    // at most 29 columns.
    double cellX = std::max(reachX * (1 + 1e-6) + 1e-6, spanX / (2.0 * n + 8));
    double cellY = std::max(reachY * (1 + 1e-6) + 1e-6, spanY / (2.0 * n + 8));
    const double cells = (spanX / cellX + 1) * (spanY / cellY + 1);
    // For 10 points the limit is 56 cells; an estimate of 224 gives grow = 2, doubling both cell
    // sides.
    if (cells > 4.0 * n + 16) {
        const double grow = std::sqrt(cells / (4.0 * n + 16));
        cellX *= grow;
        cellY *= grow;
    }
    m_cols = int(spanX / cellX) + 1;
    m_rows = int(spanY / cellY) + 1;
    m_colOf.resize(std::size_t(n));
    m_rowOf.resize(std::size_t(n));
    m_start.assign(std::size_t(m_cols) * std::size_t(m_rows) + 1, 0);
    for (int i = 0; i < n; ++i) {
        m_colOf[std::size_t(i)] = std::min(int((x[std::size_t(i)] - minX) / cellX), m_cols - 1);
        m_rowOf[std::size_t(i)] = std::min(int((y[std::size_t(i)] - minY) / cellY), m_rows - 1);
        // Counted one slot up, so that the running sum below yields starts: counts 2, 0, 3 become
        // 0, 2, 2, 5.
        ++m_start[cellIndex(m_colOf[std::size_t(i)], m_rowOf[std::size_t(i)]) + 1];
    }
    for (std::size_t c = 1; c < m_start.size(); ++c)
        m_start[c] += m_start[c - 1];
    m_items.resize(std::size_t(n));
    // A moving copy of the starts; taking i in ascending order keeps each cell's points ascending.
    std::vector<int> fill(m_start.begin(), m_start.end() - 1);
    for (int i = 0; i < n; ++i)
        m_items[std::size_t(fill[cellIndex(m_colOf[std::size_t(i)], m_rowOf[std::size_t(i)])]++)] = i;
}

int PointCellGrid::population(int col, int row) const {
    const std::size_t c = cellIndex(col, row);
    return m_start[c + 1] - m_start[c];
}

// A point is also paired with itself: three points in one cell give 9.
double PointCellGrid::pairEstimate() const {
    double pairs = 0;
    for (int row = 0; row < m_rows; ++row) {
        for (int col = 0; col < m_cols; ++col) {
            const int here = population(col, row);
            if (here == 0)
                continue;
            int near = 0;
            for (int r = std::max(row - 1, 0); r <= std::min(row + 1, m_rows - 1); ++r)
                for (int c = std::max(col - 1, 0); c <= std::min(col + 1, m_cols - 1); ++c)
                    near += population(c, r);
            pairs += double(here) * near;
        }
    }
    return pairs;
}

} // namespace velkaris
