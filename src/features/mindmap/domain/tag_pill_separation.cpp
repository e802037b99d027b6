#include "features/mindmap/domain/tag_pill_separation.h"

#include "shared/utils/processor_features.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace velkaris {

namespace {
double tagPillSign(double v) {
    return v < 0 ? -1.0 : 1.0;
}

// The push of `tagPillOverlapPush` on plain numbers, shared by it and the
// separation passes so that both compute it the same way to the last bit.
inline bool tagPillPushOf(double wA, double hA, double wB, double hB, double dx, double dy, double& px,
                          double& py) {
    const double ox = wA + wB + tag_pill_separation::kGap - std::abs(dx);
    if (ox <= 0)
        return false;
    const double oy = hA + hB + tag_pill_separation::kGap - std::abs(dy);
    if (oy <= 0)
        return false;
    if (ox >= oy) {
        px = 0;
        py = oy * tagPillSign(dy);
    } else {
        px = ox * tagPillSign(dx);
        py = 0;
    }
    return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Of the four pills cs[0..3], those that `tagPillPushOf` would not turn away
// at once from pill j at (xj, yj) with half size (wj, hj): one bit each, in
// order. The same sums as the one-pair test, so the same answer; pills on
// the same spot, which the pass pushes along a fixed direction, always come
// through.
__attribute__((target("avx2"))) unsigned tagPillCandidates(const double* xs, const double* ys,
                                                           const double* ws, const double* hs, const int* cs,
                                                           double xj, double yj, double wj, double hj) {
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cs));
    const __m256d sign = _mm256_set1_pd(-0.0), all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1)),
                  none = _mm256_setzero_pd(), gap = _mm256_set1_pd(tag_pill_separation::kGap);
    const __m256d xc = _mm256_mask_i32gather_pd(none, xs, at, all, 8);
    const __m256d yc = _mm256_mask_i32gather_pd(none, ys, at, all, 8);
    const __m256d wc = _mm256_mask_i32gather_pd(none, ws, at, all, 8);
    const __m256d hc = _mm256_mask_i32gather_pd(none, hs, at, all, 8);
    const __m256d dx = _mm256_andnot_pd(sign, _mm256_sub_pd(_mm256_set1_pd(xj), xc));
    const __m256d dy = _mm256_andnot_pd(sign, _mm256_sub_pd(_mm256_set1_pd(yj), yc));
    const __m256d ox = _mm256_sub_pd(_mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(wj), wc), gap), dx);
    const __m256d oy = _mm256_sub_pd(_mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(hj), hc), gap), dy);
    // "Not at most 0": a NaN lets the pair through, as the one-pair test does.
    const __m256d zero = _mm256_setzero_pd();
    return unsigned(_mm256_movemask_pd(
        _mm256_and_pd(_mm256_cmp_pd(ox, zero, _CMP_NLE_UQ), _mm256_cmp_pd(oy, zero, _CMP_NLE_UQ))));
}
#endif

bool& tagPillRunsWide() {
    static bool wide = processorHasAvx2();
    return wide;
}

// The pill indices in order of their centres' x, a centre that is not a
// number last.
std::vector<std::size_t> tagPillsByX(const std::vector<PillVec>& positions) {
    std::vector<std::size_t> byX(positions.size());
    std::iota(byX.begin(), byX.end(), std::size_t(0));
    std::stable_sort(byX.begin(), byX.end(), [&positions](std::size_t a, std::size_t b) {
        const double xa = positions[a].x, xb = positions[b].x;
        return xa < xb || (std::isnan(xb) && !std::isnan(xa));
    });
    return byX;
}

std::int64_t tagPillCellOf(double v, double cell) {
    // ⌊v / cell⌋ without a call into the maths library.
    const double q = v / cell;
    const auto t = std::int64_t(q);
    return q < double(t) ? t - 1 : t;
}

std::int64_t tagPillCellKey(std::int64_t cx, std::int64_t cy) {
    return (cx << 32) ^ (cy & 0xffffffffLL);
}

// The pills bucketed by the square cells of a separation pass, from their
// centres at the start of the pass; each cell lists its pills in ascending
// order. A table, column by column, covers the cells the pills span (a force
// layout leaves them spread over some ten cells per pill), so the three
// cells of a column around a pill are one run of pills; pills spread so
// thinly that the table would hold far more cells than that are found
// through a hash of the cells they occupy.
class TagPillCells {
public:
    void build(const std::vector<double>& x, const std::vector<double>& y, double cell) {
        const std::size_t n = x.size();
        m_cx.resize(n);
        m_cy.resize(n);
        m_minX = m_maxX = tagPillCellOf(x[0], cell);
        m_minY = m_maxY = tagPillCellOf(y[0], cell);
        for (std::size_t i = 0; i < n; ++i) {
            m_cx[i] = tagPillCellOf(x[i], cell);
            m_cy[i] = tagPillCellOf(y[i], cell);
            m_minX = std::min(m_minX, m_cx[i]);
            m_maxX = std::max(m_maxX, m_cx[i]);
            m_minY = std::min(m_minY, m_cy[i]);
            m_maxY = std::max(m_maxY, m_cy[i]);
        }
        const double span = (double(m_maxX) - double(m_minX) + 1) * (double(m_maxY) - double(m_minY) + 1);
        m_dense = span <= 32.0 * double(n) + 1024;
        std::size_t cells = 0;
        if (m_dense) {
            m_rows = m_maxY - m_minY + 1;
            cells = std::size_t(span);
        } else {
            m_slots.clear();
            for (std::size_t i = 0; i < n; ++i)
                m_slots.try_emplace(tagPillCellKey(m_cx[i], m_cy[i]), int(m_slots.size()));
            cells = m_slots.size();
        }
        m_start.assign(cells + 1, 0);
        m_slotOf.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            m_slotOf[i] = m_dense ? int((m_cx[i] - m_minX) * m_rows + (m_cy[i] - m_minY))
                                  : m_slots.at(tagPillCellKey(m_cx[i], m_cy[i]));
            ++m_start[std::size_t(m_slotOf[i]) + 1];
        }
        for (std::size_t c = 1; c < m_start.size(); ++c)
            m_start[c] += m_start[c - 1];
        m_items.resize(n);
        m_fill.assign(m_start.begin(), m_start.end() - 1);
        for (std::size_t i = 0; i < n; ++i)
            m_items[std::size_t(m_fill[std::size_t(m_slotOf[i])]++)] = int(i);
        m_cursor.assign(m_start.begin(), m_start.end() - 1);
    }

    // Calls `visit` (first, last) with the pills above `after` of the cells
    // (cx + a, cy + b), a = -1, 0, 1 (outer) and b = -1, 0, 1 (inner), cell
    // by cell, each cell's pills in ascending order from `first` up to
    // `last`. `after` must not fall from one call to the next of the same
    // pass: each cell keeps how far into its pills the calls have come, so
    // the pills at or below it are passed over once per pass, not at every
    // visit.
    template <class Visit> void aroundAfter(std::int64_t cx, std::int64_t cy, int after, Visit&& visit) {
        for (std::int64_t col = cx - 1; col <= cx + 1; ++col) {
            if (!m_dense) {
                for (std::int64_t row = cy - 1; row <= cy + 1; ++row) {
                    const auto it = m_slots.find(tagPillCellKey(col, row));
                    if (it != m_slots.end())
                        visitAfter(it->second, it->second, after, visit);
                }
                continue;
            }
            if (col < m_minX || col > m_maxX)
                continue;
            const std::int64_t top = std::max(cy - 1, m_minY), bottom = std::min(cy + 1, m_maxY);
            if (top > bottom)
                continue;
            const std::int64_t base = (col - m_minX) * m_rows - m_minY;
            visitAfter(int(base + top), int(base + bottom), after, visit);
        }
    }

private:
    // The pills above `after` of the slots first … last, slot by slot.
    template <class Visit> void visitAfter(int first, int last, int after, Visit& visit) {
        const int* const items = m_items.data();
        const int* const start = m_start.data();
        int* const cursor = m_cursor.data();
        for (int slot = first; slot <= last; ++slot) {
            int at = cursor[slot];
            const int end = start[slot + 1];
            while (at < end && items[at] <= after)
                ++at;
            cursor[slot] = at;
            if (at < end)
                visit(items + at, items + end);
        }
    }

    bool m_dense = true;
    std::int64_t m_minX = 0, m_maxX = 0, m_minY = 0, m_maxY = 0, m_rows = 1;
    std::vector<std::int64_t> m_cx, m_cy;
    std::unordered_map<std::int64_t, int> m_slots;
    std::vector<int> m_slotOf, m_start, m_fill, m_items, m_cursor;
};
} // namespace

std::optional<PillVec> tagPillOverlapPush(PillVec halfA, PillVec halfB, double dx, double dy) {
    PillVec push;
    if (!tagPillPushOf(halfA.x, halfA.y, halfB.x, halfB.y, dx, dy, push.x, push.y))
        return std::nullopt;
    return push;
}

namespace tag_pill_separation {

double overlapGridCellSize(const std::vector<PillVec>& halfSizes) {
    double cell = 28;
    for (const PillVec& h : halfSizes)
        cell = std::max({cell, 2 * h.x + kGap, 2 * h.y + kGap});
    return cell;
}

bool anyTagPillOverlap(const std::vector<PillVec>& positions, const std::vector<PillVec>& halfSizes) {
    // Pills in order of x: once a later pill lies as far to the right as
    // the widest two pills and the gap reach, no later one can overlap.
    const std::size_t n = positions.size();
    double reach = 0;
    for (const PillVec& h : halfSizes)
        reach = std::max(reach, h.x);
    reach = reach + reach + kGap;
    const std::vector<std::size_t> byX = tagPillsByX(positions);
    double px = 0, py = 0;
    for (std::size_t s = 0; s < n; ++s) {
        const std::size_t i = byX[s];
        for (std::size_t t = s + 1; t < n; ++t) {
            const std::size_t j = byX[t];
            if (positions[j].x - positions[i].x >= reach)
                break;
            if (tagPillPushOf(halfSizes[i].x, halfSizes[i].y, halfSizes[j].x, halfSizes[j].y,
                              positions[i].x - positions[j].x, positions[i].y - positions[j].y, px, py))
                return true;
        }
    }
    return false;
}

void unstickCoincidentPills(std::vector<PillVec>& positions, const std::vector<PillVec>& halfSizes) {
    // A pill that moves here is never looked at again (it either started
    // its group or was marked into one), so every group is found from the
    // positions as they stood at the start; pills in order of x find the
    // few within a pixel without comparing every pair.
    const std::size_t n = positions.size();
    const std::vector<std::size_t> byX = tagPillsByX(positions);
    std::vector<std::size_t> rank(n);
    for (std::size_t s = 0; s < n; ++s)
        rank[byX[s]] = s;
    const std::vector<PillVec> start = positions;
    std::vector<bool> marked(n, false);
    std::vector<std::size_t> group;
    auto close = [&start](std::size_t i, std::size_t j) {
        const double dx = start[j].x - start[i].x, dy = start[j].y - start[i].y;
        // The distance is never below either leg.
        return std::abs(dx) < 1.0 && std::abs(dy) < 1.0 && std::hypot(dx, dy) < 1.0;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (marked[i])
            continue;
        group.assign(1, i);
        for (std::size_t t = rank[i] + 1; t < n && start[byX[t]].x - start[i].x < 1.0; ++t)
            if (byX[t] > i && !marked[byX[t]] && close(i, byX[t]))
                group.push_back(byX[t]);
        for (std::size_t t = rank[i]; t-- > 0 && start[i].x - start[byX[t]].x < 1.0;)
            if (byX[t] > i && !marked[byX[t]] && close(i, byX[t]))
                group.push_back(byX[t]);
        if (group.size() == 1)
            continue;
        std::sort(group.begin() + 1, group.end());
        for (std::size_t k = 1; k < group.size(); ++k)
            marked[group[k]] = true;
        double mean = 0;
        for (std::size_t member : group)
            mean += std::max(halfSizes[member].x, halfSizes[member].y);
        mean /= double(group.size());
        for (std::size_t k = 0; k < group.size(); ++k) {
            const double r = std::sqrt(double(k + 1)) * (2 * mean + kGap);
            positions[group[k]].x += r * std::cos(double(k) * kGoldenAngle);
            positions[group[k]].y += r * std::sin(double(k) * kGoldenAngle);
        }
    }
}

void useWideRuns(bool wide) {
    tagPillRunsWide() = wide && processorHasAvx2();
}

bool runTagPillSeparation(std::vector<PillVec>& positions, const std::vector<PillVec>& halfSizes) {
    const std::size_t n = positions.size();
    if (n < 2)
        return true;
    const double cell = overlapGridCellSize(halfSizes);
    // The pass works on flat numbers; the positions are written back at
    // the end.
    std::vector<double> x(n), y(n), w(n), h(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = positions[i].x;
        y[i] = positions[i].y;
        w[i] = halfSizes[i].x;
        h[i] = halfSizes[i].y;
    }
    auto store = [&] {
        for (std::size_t i = 0; i < n; ++i)
            positions[i] = {x[i], y[i]};
    };
    TagPillCells cells;
    // The pair loop goes through plain pointers and counts its pushes: a
    // flag it set through a reference may, to the compiler, change the
    // vectors, whose storage it would then fetch again for every pair.
    double* const xs = x.data();
    double* const ys = y.data();
    const double* const ws = w.data();
    const double* const hs = h.data();
    const bool wide = tagPillRunsWide();
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        cells.build(x, y, cell);
        int pushes = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const std::int64_t cx = tagPillCellOf(xs[j], cell);
            const std::int64_t cy = tagPillCellOf(ys[j], cell);
            // Pill j in registers while its pairs are looked at: every
            // other pill of them comes after it, so none of them is j.
            double xj = xs[j], yj = ys[j];
            const double wj = ws[j], hj = hs[j];
            const auto pair = [xs, ys, ws, hs, j, wj, hj, &xj, &yj, &pushes](int other) {
                const std::size_t c = std::size_t(other);
                double dx = xj - xs[c];
                double dy = yj - ys[c];
                if (std::abs(dx) < 0.001 && std::abs(dy) < 0.001) {
                    dx = 1 + 0.01 * double(j);
                    dy = 0.01 * double(c);
                }
                double px, py;
                if (!tagPillPushOf(wj, hj, ws[c], hs[c], dx, dy, px, py))
                    return;
                xj += px / 2;
                yj += py / 2;
                xs[c] -= px / 2;
                ys[c] -= py / 2;
                ++pushes;
            };
            cells.aroundAfter(cx, cy, int(j), [&](const int* other, const int* last) {
#if defined(__x86_64__) && defined(__GNUC__)
                // Four pills at a time, passed over together while none of
                // them comes near pill j where it stands now.
                if (wide) {
                    while (last - other >= 4) {
                        const unsigned near = tagPillCandidates(xs, ys, ws, hs, other, xj, yj, wj, hj);
                        if (near == 0) {
                            other += 4;
                            continue;
                        }
                        other += std::countr_zero(near);
                        pair(*other++);
                    }
                }
#endif
                for (; other != last; ++other)
                    pair(*other);
            });
            xs[j] = xj;
            ys[j] = yj;
        }
        const bool moved = pushes > 0;
        if (!moved) {
            store();
            return true;
        }
    }
    store();
    return !anyTagPillOverlap(positions, halfSizes);
}

} // namespace tag_pill_separation

bool separateTagPillOverlaps(std::vector<PillVec>& positions, const std::vector<PillVec>& halfSizes) {
    tag_pill_separation::unstickCoincidentPills(positions, halfSizes);
    if (tag_pill_separation::runTagPillSeparation(positions, halfSizes))
        return true;
    if (positions.empty())
        return true;
    double mx = 0, my = 0;
    for (const PillVec& p : positions) {
        mx += p.x;
        my += p.y;
    }
    mx /= double(positions.size());
    my /= double(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        double vx = positions[i].x - mx;
        double vy = positions[i].y - my;
        double len = std::hypot(vx, vy);
        if (len < 1) {
            vx = 1;
            vy = double(i + 1);
            len = std::hypot(vx, vy);
        }
        positions[i].x += 28 * vx / len;
        positions[i].y += 28 * vy / len;
    }
    return tag_pill_separation::runTagPillSeparation(positions, halfSizes);
}

} // namespace velkaris
