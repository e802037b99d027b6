#include "features/topic_graph/domain/topic_graph_layout_engine.h"

#include "shared/utils/background_pool.h"
#include "shared/utils/processor_features.h"
#include "shared/utils/rounds_together.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace velkaris {

namespace {

constexpr double kTopicGraphPi = 3.14159265358979323846;
// From this many topics the force steps are shared out between threads.
constexpr int kParallelTopics = 96;

double topicGraphLength(const QPointF& v) {
    return std::sqrt(v.x() * v.x() + v.y() * v.y());
}

double topicRectRadius(double size) {
    const double w = 1.22 * size, h = 0.78 * size;
    return std::sqrt(w * w + h * h);
}

// One pair of the separation, node i standing at (xi, yi) and j at (x[j],
// y[j]): pushed apart, each by half the overlap, when closer than their
// radii and the gap. Two nodes at the very same point are pushed apart along
// a direction fixed by their indices, so the result never depends on
// chance. Whether it pushed.
inline bool topicSeparationPush(std::vector<double>& x, std::vector<double>& y,
                                const std::vector<double>& radii, int i, int j, double gap, double& xi,
                                double& yi) {
    const double min = radii[std::size_t(i)] + radii[std::size_t(j)] + gap;
    double ddx = xi - x[std::size_t(j)], ddy = yi - y[std::size_t(j)];
    // Cheap rejection before the square root: most pairs are far apart on
    // one axis, and the distance is never shorter than either side. One
    // branch for both axes, as which of them rejects is hard to foresee.
    if (int(std::abs(ddx) >= min) | int(std::abs(ddy) >= min))
        return false;
    double dist = std::sqrt(ddx * ddx + ddy * ddy);
    if (dist < 0.01) {
        ddx = i * 0.01 + 1;
        ddy = j * 0.01;
        dist = std::sqrt(ddx * ddx + ddy * ddy);
    }
    if (!(dist < min))
        return false;
    const double share = (min - dist) * 0.5;
    const double px = ddx / dist * share, py = ddy / dist * share;
    xi += px;
    yi += py;
    x[std::size_t(j)] -= px;
    y[std::size_t(j)] -= py;
    return true;
}

// One row of the topics' force step: topic i against every later topic j,
// as a walk over the pairs i < j adds them. Positions in x, y; the row's
// displacements go to dx, dy (i's own sum continues what earlier rows
// added to it).
struct TopicForceRow {
    const double* x;
    const double* y;
    const double* radii;
    const double* pull; // row i of the pull matrix
    double* dx;
    double* dy;
};

// What pair (a, b), a < b, does in a force step, topic a standing at
// (xa, ya) with radius ra and b at (xb, yb) with rb, f being their pull
// factor: a push when closer than their radii and the gaps, which a takes
// and b gives, then a pull when they share entries, which a gives and b
// takes.
struct TopicPairForce {
    double pushX = 0, pushY = 0, pullX = 0, pullY = 0;
    bool pushes = false, pulls = false;
};

inline TopicPairForce topicPairForce(int a, double xa, double ya, double ra, int b, double xb, double yb,
                                     double rb, double f) {
    TopicPairForce out;
    double ddx = xa - xb, ddy = ya - yb;
    double dist = std::sqrt(ddx * ddx + ddy * ddy);
    if (dist < 0.01) {
        ddx = a * 0.01 + 1;
        ddy = b * 0.01;
        dist = std::sqrt(ddx * ddx + ddy * ddy);
    }
    const double min = ra + rb + 14 + 36;
    if (dist < min) {
        const double share = (min - dist) * 0.5;
        out.pushes = true;
        out.pushX = ddx / dist * share;
        out.pushY = ddy / dist * share;
    }
    if (f > 0) {
        const double k = (dist - (ra + rb + 110)) / dist * f;
        out.pulls = true;
        out.pullX = ddx * k;
        out.pullY = ddy * k;
    }
    return out;
}

// Pair (i, j) of row i, topic i at (xi, yi) with radius ri.
inline void topicForcePair(const TopicForceRow& row, int i, double xi, double yi, double ri, int j,
                           double& six, double& siy) {
    const TopicPairForce force =
        topicPairForce(i, xi, yi, ri, j, row.x[j], row.y[j], row.radii[j], row.pull[j]);
    if (force.pushes) {
        six += force.pushX;
        siy += force.pushY;
        row.dx[j] -= force.pushX;
        row.dy[j] -= force.pushY;
    }
    if (force.pulls) {
        six -= force.pullX;
        siy -= force.pullY;
        row.dx[j] += force.pullX;
        row.dy[j] += force.pullY;
    }
}

void topicForceRow(const TopicForceRow& row, int i, int n) {
    const double xi = row.x[i], yi = row.y[i], ri = row.radii[i];
    double six = row.dx[i], siy = row.dy[i];
    for (int j = i + 1; j < n; ++j)
        topicForcePair(row, i, xi, yi, ri, j, six, siy);
    row.dx[i] = six;
    row.dy[i] = siy;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same row with the pairs that do nothing passed over four at a time:
// most pairs neither touch nor share entries, and which ones do shows
// without a square root. The others are worked out one by one in index
// order by the one-pair code, so every sum comes out the same to the bit.
__attribute__((target("avx2"))) void topicForceRowWide(const TopicForceRow& row, int i, int n) {
    double six = row.dx[i], siy = row.dy[i];
    const double xs = row.x[i], ys = row.y[i], rs = row.radii[i];
    const __m256d xi = _mm256_set1_pd(xs), yi = _mm256_set1_pd(ys), ri = _mm256_set1_pd(rs);
    const __m256d zero = _mm256_setzero_pd(), gaps = _mm256_set1_pd(14), clearance = _mm256_set1_pd(36),
                  widen = _mm256_set1_pd(1 + 1e-9);
    int j = i + 1;
    for (; j + 4 <= n; j += 4) {
        const __m256d ddx = _mm256_sub_pd(xi, _mm256_loadu_pd(row.x + j));
        const __m256d ddy = _mm256_sub_pd(yi, _mm256_loadu_pd(row.y + j));
        const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(ddx, ddx), _mm256_mul_pd(ddy, ddy));
        const __m256d sum = _mm256_add_pd(ri, _mm256_loadu_pd(row.radii + j));
        const __m256d min = _mm256_add_pd(_mm256_add_pd(sum, gaps), clearance);
        const __m256d f = _mm256_loadu_pd(row.pull + j);
        const int pulls = _mm256_movemask_pd(_mm256_cmp_pd(f, zero, _CMP_GT_OQ));
        // The square roots only where a pair may touch: compared a hair
        // wide, the squares never leave out a pair the exact test takes.
        const int near =
            _mm256_movemask_pd(_mm256_cmp_pd(d2, _mm256_mul_pd(_mm256_mul_pd(min, min), widen), _CMP_LT_OQ));
        // Mostly one pair of the four acts: it alone is worked out, as
        // the one-pair code does it.
        for (int lanes = near | pulls; lanes != 0; lanes &= lanes - 1)
            topicForcePair(row, i, xs, ys, rs, j + __builtin_ctz(unsigned(lanes)), six, siy);
    }
    for (; j < n; ++j)
        topicForcePair(row, i, xs, ys, rs, j, six, siy);
    row.dx[i] = six;
    row.dy[i] = siy;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Of the four listed nodes js[0..3], those the separation's cheap test
// would not turn away from node i at (xi, yi) (radius ri): one bit each, in
// list order. The same sums as the one-pair test, so the same answer.
__attribute__((target("avx2"))) unsigned topicSeparationCandidates(const double* x, const double* y,
                                                                   const double* radii, const int* js,
                                                                   double xi, double yi, double ri,
                                                                   double gap) {
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(js));
    const __m256d sign = _mm256_set1_pd(-0.0), all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1)),
                  none = _mm256_setzero_pd();
    const __m256d rj = _mm256_mask_i32gather_pd(none, radii, at, all, 8);
    const __m256d xj = _mm256_mask_i32gather_pd(none, x, at, all, 8);
    const __m256d yj = _mm256_mask_i32gather_pd(none, y, at, all, 8);
    const __m256d min = _mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(ri), rj), _mm256_set1_pd(gap));
    const __m256d ddx = _mm256_andnot_pd(sign, _mm256_sub_pd(_mm256_set1_pd(xi), xj));
    const __m256d ddy = _mm256_andnot_pd(sign, _mm256_sub_pd(_mm256_set1_pd(yi), yj));
    // "Not at least": a comparison with a NaN lets the pair through, as
    // the one-pair test does.
    const __m256d near =
        _mm256_and_pd(_mm256_cmp_pd(ddx, min, _CMP_NGE_UQ), _mm256_cmp_pd(ddy, min, _CMP_NGE_UQ));
    return unsigned(_mm256_movemask_pd(near));
}
#endif

bool& topicForceStepsShared() {
    static bool shared = true;
    return shared;
}

bool& topicStepsWide() {
    static bool wide = processorHasAvx2();
    return wide;
}

// Topic j's sum in a force step, pair by pair.
struct TopicGatherSum {
    const TopicForceRow& all;
    const double* pulls; // the whole pull matrix
    int j, n;
    double xj = all.x[j], yj = all.y[j], rj = all.radii[j];
    double sx = 0, sy = 0;

    // Pair (k, j), k < j: j is the later topic, it gives the push and
    // takes the pull.
    void before(int k) {
        const TopicPairForce force = topicPairForce(k, all.x[k], all.y[k], all.radii[k], j, xj, yj, rj,
                                                    pulls[std::size_t(k) * std::size_t(n) + std::size_t(j)]);
        if (force.pushes) {
            sx -= force.pushX;
            sy -= force.pushY;
        }
        if (force.pulls) {
            sx += force.pullX;
            sy += force.pullY;
        }
    }
    // Pair (j, k), k > j: j is the earlier one, as in its own row.
    void after(int k) {
        const TopicPairForce force = topicPairForce(j, xj, yj, rj, k, all.x[k], all.y[k], all.radii[k],
                                                    pulls[std::size_t(j) * std::size_t(n) + std::size_t(k)]);
        if (force.pushes) {
            sx += force.pushX;
            sy += force.pushY;
        }
        if (force.pulls) {
            sx -= force.pullX;
            sy -= force.pullY;
        }
    }
    void store() const {
        all.dx[j] = sx;
        all.dy[j] = sy;
    }
};

// The force step's sum for topic j alone: what every pair with j adds to
// j, in the order in which a walk over every pair i < j adds it (by the
// other topic's index), so that it comes out the same to the last bit
// however the topics are shared out. `pulls` is the whole pull matrix.
void topicForceGather(const TopicForceRow& all, const double* pulls, int j, int n) {
    TopicGatherSum sum{all, pulls, j, n};
    for (int k = 0; k < j; ++k)
        sum.before(k);
    for (int k = j + 1; k < n; ++k)
        sum.after(k);
    sum.store();
}

#if defined(__x86_64__) && defined(__GNUC__)
// Of the pairs of topic j at (xj, yj) (radius rj) with topics k … k + 3,
// those that may push or pull, one bit each: compared a hair wide, as in
// topicForceRowWide. `pullRow` is topic j's row of the pull matrix.
__attribute__((target("avx2"))) inline int topicActingFour(const TopicForceRow& all, const double* pullRow,
                                                           int k, double xj, double yj, double rj) {
    const __m256d ddx = _mm256_sub_pd(_mm256_set1_pd(xj), _mm256_loadu_pd(all.x + k));
    const __m256d ddy = _mm256_sub_pd(_mm256_set1_pd(yj), _mm256_loadu_pd(all.y + k));
    const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(ddx, ddx), _mm256_mul_pd(ddy, ddy));
    const __m256d min = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(rj), _mm256_loadu_pd(all.radii + k)), _mm256_set1_pd(14)),
        _mm256_set1_pd(36));
    const int near = _mm256_movemask_pd(
        _mm256_cmp_pd(d2, _mm256_mul_pd(_mm256_mul_pd(min, min), _mm256_set1_pd(1 + 1e-9)), _CMP_LT_OQ));
    return near |
           _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(pullRow + k), _mm256_setzero_pd(), _CMP_GT_OQ));
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The same sum with the pairs that do nothing passed over four at a time,
// as topicForceRowWide does: the pull matrix is symmetric, so topic j's own
// row tells which pairs pull; the pairs that act are worked out one by one,
// in index order, by the one-pair code.
__attribute__((target("avx2"))) void topicForceGatherWide(const TopicForceRow& all, const double* pulls,
                                                          int j, int n) {
    TopicGatherSum sum{all, pulls, j, n};
    const double* const pullRow = pulls + std::size_t(j) * std::size_t(n);
    int k = 0;
    for (; k + 4 <= j; k += 4)
        for (int lanes = topicActingFour(all, pullRow, k, sum.xj, sum.yj, sum.rj); lanes != 0;
             lanes &= lanes - 1)
            sum.before(k + __builtin_ctz(unsigned(lanes)));
    for (; k < j; ++k)
        sum.before(k);
    for (k = j + 1; k + 4 <= n; k += 4)
        for (int lanes = topicActingFour(all, pullRow, k, sum.xj, sum.yj, sum.rj); lanes != 0;
             lanes &= lanes - 1)
            sum.after(k + __builtin_ctz(unsigned(lanes)));
    for (; k < n; ++k)
        sum.after(k);
    sum.store();
}
#endif

} // namespace

double TopicGraphPlacement::cornerRadius() const {
    return isTopic() ? std::min(14.0, size * 0.78 * 0.42) : 0.0;
}

double TopicGraphLayoutEngine::collisionRadius(const TopicGraphPlacement& p) {
    return p.isTopic() ? topicRectRadius(p.size) : p.size;
}

std::vector<double> TopicGraphLayoutEngine::mapScores(const std::vector<double>& scores, double largest,
                                                      double smallest) {
    if (scores.empty())
        return {};
    const auto [lo, hi] = std::minmax_element(scores.begin(), scores.end());
    std::vector<double> out;
    out.reserve(scores.size());
    const double range = *hi - *lo;
    for (double x : scores) {
        if (range < 1e-9)
            out.push_back((largest + smallest) / 2);
        else
            out.push_back(std::clamp((x - *lo) / range, 0.0, 1.0) * (largest - smallest) + smallest);
    }
    return out;
}

std::vector<QPointF> TopicGraphLayoutEngine::placeTopics(const TopicGraphData& graph,
                                                         const std::vector<double>& radii) {
    const int n = int(graph.topics.size());
    if (n == 0)
        return {};
    if (n == 1)
        return {QPointF(0, 0)};

    QHash<QString, int> index;
    for (int i = 0; i < n; ++i)
        index.insert(graph.topics[std::size_t(i)].uid, i);
    // Shared-entry counts between topic pairs.
    std::vector<double> w(std::size_t(n) * std::size_t(n), 0.0);
    for (const TopicGraphEntryNode& e : graph.entries) {
        for (qsizetype a = 0; a < e.topicUids.size(); ++a) {
            const auto p = index.constFind(e.topicUids[a]);
            if (p == index.cend())
                continue;
            for (qsizetype b = a + 1; b < e.topicUids.size(); ++b) {
                const auto q = index.constFind(e.topicUids[b]);
                if (q == index.cend())
                    continue;
                w[std::size_t(*p) * std::size_t(n) + std::size_t(*q)] += 1;
                w[std::size_t(*q) * std::size_t(n) + std::size_t(*p)] += 1;
            }
        }
    }
    // The attraction factor of each pair depends only on its count.
    std::vector<double> pull(w.size(), 0.0);
    for (std::size_t k = 0; k < w.size(); ++k)
        pull[k] = w[k] > 0 ? 0.25 * (std::log(w[k] + 1) + 1) : 0.0;

    double mean = 0;
    for (double r : radii)
        mean += r;
    mean /= n;
    const double r0 = 18.0 * n + mean;
    std::vector<QPointF> p(static_cast<std::size_t>(n), QPointF());
    for (int i = 0; i < n; ++i)
        p[std::size_t(i)] = QPointF(r0 * std::cos(i * kGoldenAngle), r0 * std::sin(i * kGoldenAngle));

    double t = 3 * mean;
    const double cool = (3 * mean) / (kTopicIterations + 1);
    std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n)),
        dx(static_cast<std::size_t>(n)), dy(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[std::size_t(i)] = p[std::size_t(i)].x();
        y[std::size_t(i)] = p[std::size_t(i)].y();
    }
    const auto move = [&] {
        for (int i = 0; i < n; ++i) {
            const double dix = dx[std::size_t(i)] - x[std::size_t(i)] * 0.04;
            const double diy = dy[std::size_t(i)] - y[std::size_t(i)] * 0.04;
            const double len = std::sqrt(dix * dix + diy * diy);
            if (len >= 0.01) {
                const double step = std::min(len, t);
                x[std::size_t(i)] += dix / len * step;
                y[std::size_t(i)] += diy / len * step;
            }
        }
        t = std::max(t - cool, 1.0);
    };
    const int helpers = n >= kParallelTopics ? roundHelpersAtHand(backgroundPool()) : 0;
    const bool wide = topicStepsWide();
    if (helpers > 0 && topicForceStepsShared()) {
        // Each topic's sum gathered on its own, by several threads at once;
        // the move of each step on this thread between them.
        const TopicForceRow all{x.data(), y.data(), radii.data(), nullptr, dx.data(), dy.data()};
        const int parts = std::min(n, 4 * (helpers + 1));
        runRoundsTogether(
            backgroundPool(), helpers, kTopicIterations, parts,
            [&](int, int part) {
                const int from = int(std::int64_t(n) * part / parts),
                          to = int(std::int64_t(n) * (part + 1) / parts);
                for (int j = from; j < to; ++j) {
#if defined(__x86_64__) && defined(__GNUC__)
                    if (wide) {
                        topicForceGatherWide(all, pull.data(), j, n);
                        continue;
                    }
#endif
                    topicForceGather(all, pull.data(), j, n);
                }
            },
            [&](int) {
                move();
                return true;
            });
    } else {
        for (int iter = 0; iter < kTopicIterations; ++iter) {
            std::fill(dx.begin(), dx.end(), 0.0);
            std::fill(dy.begin(), dy.end(), 0.0);
            for (int i = 0; i < n; ++i) {
                const TopicForceRow row{x.data(),     y.data(),
                                        radii.data(), pull.data() + std::size_t(i) * std::size_t(n),
                                        dx.data(),    dy.data()};
#if defined(__x86_64__) && defined(__GNUC__)
                if (wide) {
                    topicForceRowWide(row, i, n);
                    continue;
                }
#endif
                topicForceRow(row, i, n);
            }
            move();
        }
    }
    for (int i = 0; i < n; ++i)
        p[std::size_t(i)] = QPointF(x[std::size_t(i)], y[std::size_t(i)]);
    separateOverlaps(p, radii, kTopicPasses, kTopicGap);
    return p;
}

void TopicGraphLayoutEngine::shareForceSteps(bool shared) {
    topicForceStepsShared() = shared;
}

void TopicGraphLayoutEngine::useWideSteps(bool wide) {
    topicStepsWide() = wide && processorHasAvx2();
}

void TopicGraphLayoutEngine::separateOverlaps(std::vector<QPointF>& p, const std::vector<double>& radii,
                                              int maxPasses, double gap) {
    const int n = int(p.size());
    bool usable = n >= kNeighbourListMinNodes && n <= kNeighbourListMaxNodes && radii.size() == p.size() &&
                  gap >= 0 && gap < kNeighbourListMaxCoordinate;
    for (int i = 0; usable && i < n; ++i) {
        const QPointF& q = p[std::size_t(i)];
        const double r = radii[std::size_t(i)];
        usable = std::abs(q.x()) < kNeighbourListMaxCoordinate &&
                 std::abs(q.y()) < kNeighbourListMaxCoordinate && r >= 0 && r < kNeighbourListMaxCoordinate;
    }
    if (!usable) {
        separateOverlapsAllPairs(p, radii, maxPasses, gap);
        return;
    }

    // The walk below is the all-pairs walk with the pairs that cannot touch
    // left out. Each node has an anchor, where it stood when its neighbours
    // were last listed, and lists the later nodes whose anchors were within
    // reach plus a skin of its own (ascending, as the all-pairs walk visits
    // them). A pair left out was farther apart than its reach plus the skin;
    // while neither node has moved half the skin from its anchor it is still
    // farther apart than its reach, and the all-pairs walk would not push it.
    // A node pushed that far is anchored again where it stands and its pairs
    // are listed afresh, so every push and every position come out the same
    // to the last bit, in the same order.
    // The positions as two plain arrays while the walk runs.
    std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[std::size_t(i)] = p[std::size_t(i)].x();
        y[std::size_t(i)] = p[std::size_t(i)].y();
    }
    const double skin = kNeighbourSkin;
    const double leash = (skin - kNeighbourSlack) / 2;
    double rmax = 0;
    for (double r : radii)
        rmax = std::max(rmax, r);
    std::vector<QPointF> anchor;
    std::vector<std::vector<int>> later(static_cast<std::size_t>(n));
    std::size_t listed = 0, listedAtBuild = 0;
    auto reaches = [&](int a, int b) {
        const QPointF raw = anchor[std::size_t(a)] - anchor[std::size_t(b)];
        const double reach = radii[std::size_t(a)] + radii[std::size_t(b)] + gap + skin;
        return raw.x() * raw.x() + raw.y() * raw.y() < reach * reach;
    };

    // The anchors in square cells; the cells wrap around a fixed number of
    // buckets, so a bucket may hold far nodes as well (they fail the test).
    const double cellSize = (2 * rmax + gap + skin) / 2;
    constexpr int kBuckets = 128;
    std::vector<std::vector<int>> buckets(std::size_t(kBuckets) * kBuckets);
    std::vector<int> bucketOf(static_cast<std::size_t>(n), -1);
    auto cell = [&](double v) { return std::int64_t(std::floor(v / cellSize)); };
    auto wrap = [](std::int64_t c) { return int(((c % kBuckets) + kBuckets) % kBuckets); };
    auto place = [&](int k) {
        const int to =
            wrap(cell(anchor[std::size_t(k)].x())) * kBuckets + wrap(cell(anchor[std::size_t(k)].y()));
        const int from = bucketOf[std::size_t(k)];
        if (from == to)
            return;
        if (from >= 0) {
            std::vector<int>& old = buckets[std::size_t(from)];
            *std::find(old.begin(), old.end(), k) = old.back();
            old.pop_back();
        }
        buckets[std::size_t(to)].push_back(k);
        bucketOf[std::size_t(k)] = to;
    };
    // Every node whose anchor is within reach of k's, in no particular order.
    // The cells looked at reach a slack farther than any pair's reach, which
    // covers the rounding of the bounds.
    auto nearby = [&](int k, const auto& visit) {
        const QPointF a = anchor[std::size_t(k)];
        const double reach = radii[std::size_t(k)] + rmax + gap + skin + kNeighbourSlack;
        const std::int64_t x0 = cell(a.x() - reach), x1 = std::min(cell(a.x() + reach), x0 + kBuckets - 1);
        const std::int64_t y0 = cell(a.y() - reach), y1 = std::min(cell(a.y() + reach), y0 + kBuckets - 1);
        for (std::int64_t cx = x0; cx <= x1; ++cx)
            for (std::int64_t cy = y0; cy <= y1; ++cy)
                for (int m : buckets[std::size_t(wrap(cx) * kBuckets + wrap(cy))])
                    if (m != k && reaches(k, m))
                        visit(m);
    };
    // Which pairs are listed, one bit each, so that a node anchored again
    // looks up its neighbours' lists only for pairs new to them.
    std::vector<std::uint64_t> isListed((std::size_t(n) * std::size_t(n) + 63) / 64, 0);
    auto buildAll = [&] {
        anchor.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            anchor[std::size_t(i)] = QPointF(x[std::size_t(i)], y[std::size_t(i)]);
        std::fill(isListed.begin(), isListed.end(), 0);
        for (int i = 0; i < n; ++i)
            place(i);
        listed = 0;
        for (int i = 0; i < n; ++i) {
            std::vector<int>& row = later[std::size_t(i)];
            row.clear();
            nearby(i, [&](int m) {
                if (m > i)
                    row.push_back(m);
            });
            for (int m : row) {
                const std::size_t bit = std::size_t(i) * std::size_t(n) + std::size_t(m);
                isListed[bit / 64] |= std::uint64_t(1) << (bit % 64);
            }
            std::sort(row.begin(), row.end());
            listed += row.size();
        }
        listedAtBuild = listed;
    };
    auto list = [&](int lo, int hi) {
        const std::size_t bit = std::size_t(lo) * std::size_t(n) + std::size_t(hi);
        if (isListed[bit / 64] & (std::uint64_t(1) << (bit % 64)))
            return;
        isListed[bit / 64] |= std::uint64_t(1) << (bit % 64);
        std::vector<int>& row = later[std::size_t(lo)];
        const auto at = std::lower_bound(row.begin(), row.end(), hi);
        if (at == row.end() || *at != hi) {
            row.insert(at, hi);
            ++listed;
        }
    };
    // Pairs already listed stay listed: a list may hold more than it needs.
    auto reanchor = [&](int k) {
        anchor[std::size_t(k)] = QPointF(x[std::size_t(k)], y[std::size_t(k)]);
        place(k);
        nearby(k, [&](int m) { list(std::min(k, m), std::max(k, m)); });
    };
    auto strayed = [&](int k) {
        const double mx = x[std::size_t(k)] - anchor[std::size_t(k)].x();
        const double my = y[std::size_t(k)] - anchor[std::size_t(k)].y();
        return mx * mx + my * my >= leash * leash;
    };

    buildAll();
    const bool wide = topicStepsWide();
    for (int pass = 0; pass < maxPasses; ++pass) {
        // Lists grown well past their fresh size are made anew.
        if (listed > 2 * listedAtBuild + std::size_t(n))
            buildAll();
        bool moved = false;
        for (int i = 0; i < n; ++i) {
            double xi = x[std::size_t(i)], yi = y[std::size_t(i)];
            for (std::size_t k = 0; k < later[std::size_t(i)].size(); ++k) {
#if defined(__x86_64__) && defined(__GNUC__)
                // Four listed nodes at a time, passed over together when
                // none of them is close on both axes.
                if (wide) {
                    const std::vector<int>& row = later[std::size_t(i)];
                    while (k + 4 <= row.size()) {
                        const unsigned near =
                            topicSeparationCandidates(x.data(), y.data(), radii.data(), row.data() + k, xi,
                                                      yi, radii[std::size_t(i)], gap);
                        if (near != 0) {
                            k += std::size_t(std::countr_zero(near));
                            break;
                        }
                        k += 4;
                    }
                    if (k >= row.size())
                        break;
                }
#endif
                const int j = later[std::size_t(i)][k];
                if (!topicSeparationPush(x, y, radii, i, j, gap, xi, yi))
                    continue;
                x[std::size_t(i)] = xi;
                y[std::size_t(i)] = yi;
                moved = true;
                if (strayed(j))
                    reanchor(j);
                if (strayed(i)) {
                    reanchor(i);
                    // i's list may have grown: go on after j.
                    const std::vector<int>& row = later[std::size_t(i)];
                    k = std::size_t(std::upper_bound(row.begin(), row.end(), j) - row.begin()) - 1;
                }
            }
        }
        if (!moved)
            break;
    }
    for (int i = 0; i < n; ++i)
        p[std::size_t(i)] = QPointF(x[std::size_t(i)], y[std::size_t(i)]);
}

void TopicGraphLayoutEngine::separateOverlapsAllPairs(std::vector<QPointF>& p,
                                                      const std::vector<double>& radii, int maxPasses,
                                                      double gap) {
    const int n = int(p.size());
    std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[std::size_t(i)] = p[std::size_t(i)].x();
        y[std::size_t(i)] = p[std::size_t(i)].y();
    }
    for (int pass = 0; pass < maxPasses; ++pass) {
        bool moved = false;
        for (int i = 0; i < n; ++i) {
            double xi = x[std::size_t(i)], yi = y[std::size_t(i)];
            for (int j = i + 1; j < n; ++j) {
                if (!topicSeparationPush(x, y, radii, i, j, gap, xi, yi))
                    continue;
                x[std::size_t(i)] = xi;
                y[std::size_t(i)] = yi;
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    for (int i = 0; i < n; ++i)
        p[std::size_t(i)] = QPointF(x[std::size_t(i)], y[std::size_t(i)]);
}

std::vector<QPointF> TopicGraphLayoutEngine::placeEntries(const TopicGraphData& graph,
                                                          const std::vector<QPointF>& topicPos,
                                                          const std::vector<double>& topicSizes,
                                                          const std::vector<double>& entrySizes) {
    const std::size_t nt = graph.topics.size();
    const std::size_t ne = graph.entries.size();
    if (nt == 0)
        return std::vector<QPointF>(ne, QPointF(0, 0));
    QHash<QString, int> index;
    for (std::size_t i = 0; i < nt; ++i)
        index.insert(graph.topics[i].uid, int(i));
    QPointF c(0, 0);
    for (const QPointF& p : topicPos)
        c += p;
    c /= double(nt);

    std::vector<QPointF> entryPos(ne, QPointF(0, 0));
    // Groups in the order their uid first occurs; entries in entry order.
    std::vector<QString> groupOrder;
    QHash<QString, std::vector<std::size_t>> groups;
    std::vector<std::size_t> shared;
    for (std::size_t j = 0; j < ne; ++j) {
        const QStringList& uids = graph.entries[j].topicUids;
        if (uids.size() == 1) {
            auto it = groups.find(uids.front());
            if (it == groups.end()) {
                groupOrder.push_back(uids.front());
                it = groups.insert(uids.front(), {});
            }
            it->push_back(j);
        } else if (uids.size() >= 2) {
            shared.push_back(j);
        }
    }

    for (const QString& uid : groupOrder) {
        const auto k = index.constFind(uid);
        if (k == index.cend())
            continue;
        const std::vector<std::size_t>& members = groups[uid];
        const QPointF p = topicPos[std::size_t(*k)];
        const double s = topicSizes[std::size_t(*k)];
        QPointF v = p - c;
        if (topicGraphLength(v) < 0.01)
            v = QPointF(1, 0);
        const double base = std::atan2(v.y(), v.x());
        double m = 16;
        for (std::size_t j : members)
            m = std::max(m, entrySizes[j]);
        const int n = int(members.size());
        const double arc = n == 1 ? 0.0 : kFanArc;
        const double e = 1.22 * s + m + 14 + 8;
        const double f = n > 1 ? n * (2 * m + 14) / arc : e;
        const double r = std::max(e, f);
        for (int i = 0; i < n; ++i) {
            const double a = n == 1 ? base : base - arc / 2 + i * (arc / (n - 1));
            entryPos[members[std::size_t(i)]] = p + r * QPointF(std::cos(a), std::sin(a));
        }
    }

    for (std::size_t j : shared) {
        QPointF sum(0, 0);
        int count = 0;
        for (const QString& uid : graph.entries[j].topicUids) {
            const auto k = index.constFind(uid);
            if (k == index.cend())
                continue;
            sum += topicPos[std::size_t(*k)];
            ++count;
        }
        if (count > 0)
            entryPos[j] = sum / count;
    }
    std::vector<QString> ringOrder;
    QHash<QString, std::vector<std::size_t>> rings;
    for (std::size_t j : shared) {
        const QString key = graph.entries[j].topicUids.join(QChar(u'|'));
        auto it = rings.find(key);
        if (it == rings.end()) {
            ringOrder.push_back(key);
            it = rings.insert(key, {});
        }
        it->push_back(j);
    }
    for (const QString& key : ringOrder) {
        const std::vector<std::size_t>& members = rings[key];
        const int n = int(members.size());
        if (n < 2)
            continue;
        const QPointF q = entryPos[members.front()];
        const double rho = 6.0 * n + 18;
        for (int i = 0; i < n; ++i) {
            const double a = i * 2 * kTopicGraphPi / n;
            entryPos[members[std::size_t(i)]] = q + rho * QPointF(std::cos(a), std::sin(a));
        }
    }

    return entryPos;
}

std::vector<TopicGraphPlacement> TopicGraphLayoutEngine::compute(const TopicGraphData& graph) {
    const std::size_t nt = graph.topics.size();
    const std::size_t ne = graph.entries.size();
    if (nt == 0)
        return {};

    std::vector<double> topicScores;
    topicScores.reserve(nt);
    for (const TopicGraphTopicNode& t : graph.topics)
        topicScores.push_back(1.5 * std::log(double(t.openCount) + 1) + std::log(double(t.entryCount) + 1));
    const std::vector<double> topicSizes = mapScores(topicScores, 78, 40);
    std::vector<double> topicRadii;
    topicRadii.reserve(nt);
    for (double s : topicSizes)
        topicRadii.push_back(topicRectRadius(s));

    std::vector<double> entryScores;
    entryScores.reserve(ne);
    for (const TopicGraphEntryNode& e : graph.entries)
        entryScores.push_back(std::log(double(e.viewCount) + 1));
    const std::vector<double> entrySizes = mapScores(entryScores, 38, 16);

    const std::vector<QPointF> topicPos = placeTopics(graph, topicRadii);
    const std::vector<QPointF> entryPos = placeEntries(graph, topicPos, topicSizes, entrySizes);

    std::vector<QPointF> all = topicPos;
    all.insert(all.end(), entryPos.begin(), entryPos.end());
    std::vector<double> radii = topicRadii;
    radii.insert(radii.end(), entrySizes.begin(), entrySizes.end());
    separateOverlaps(all, radii, kFinalPasses, kFinalGap);

    std::vector<TopicGraphPlacement> out;
    out.reserve(nt + ne);
    for (std::size_t i = 0; i < nt; ++i) {
        TopicGraphPlacement p;
        p.key = TopicGraphData::topicKey(graph.topics[i].uid);
        p.center = all[i];
        p.size = topicSizes[i];
        p.topic = graph.topics[i];
        out.push_back(std::move(p));
    }
    for (std::size_t j = 0; j < ne; ++j) {
        TopicGraphPlacement p;
        p.key = TopicGraphData::entryKey(graph.entries[j].id);
        p.center = all[nt + j];
        p.size = entrySizes[j];
        p.entry = graph.entries[j];
        out.push_back(std::move(p));
    }
    return out;
}

TopicGraphLayoutEngine::Shifted
TopicGraphLayoutEngine::shiftToPositive(std::vector<TopicGraphPlacement> placements) {
    if (placements.empty())
        return {{}, QSizeF(0, 0)};
    double minLeft = std::numeric_limits<double>::infinity(), minTop = minLeft;
    double maxRight = -minLeft, maxBottom = -minLeft;
    for (const TopicGraphPlacement& p : placements) {
        minLeft = std::min(minLeft, p.center.x() - p.halfWidth());
        minTop = std::min(minTop, p.center.y() - p.halfHeight());
        maxRight = std::max(maxRight, p.center.x() + p.halfWidth());
        maxBottom = std::max(maxBottom, p.center.y() + p.halfHeight());
    }
    const QPointF offset(kMargin - minLeft, kMargin - minTop);
    for (TopicGraphPlacement& p : placements)
        p.center += offset;
    return {std::move(placements),
            QSizeF(maxRight - minLeft + 2 * kMargin, maxBottom - minTop + 2 * kMargin)};
}

} // namespace velkaris
