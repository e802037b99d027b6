#include "features/interest_graph/domain/interest_graph_layout_engine.h"

#include "shared/utils/background_pool.h"
#include "shared/utils/parts_together.h"
#include "shared/utils/point_cell_grid.h"
#include "shared/utils/rounds_together.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numeric>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velkaris {

namespace {
constexpr double kInterestStartSpacing = 2.5;
constexpr double kInterestCoolingDivisor = 321;
constexpr double kInterestRepulsionShare = 0.5;
constexpr double kInterestSpringFactor = 0.35;
constexpr double kInterestGravity = 0.08;
constexpr double kInterestMinMove = 0.01;
// From this many circles a community's pushes are gathered on several
// threads, in this many parts.
constexpr int kParallelNodes = 192;
constexpr int kRepulsionParts = 16;

// A vector's length, as every step here measures it.
inline double interestLength(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

// Two circles on the same spot are pushed apart along a direction fixed by
// their indices, never along a zero vector.
QPointF interestFixedDirection(int i, int j) {
    return {1 + 0.01 * i, 0.01 * j};
}

// One circle's share of a pair's push, to be added in the order of the
// other circle's index.
struct InterestPush {
    int other;
    double x, y;
};

// The push of circle i < j away from circle j, (ddx, ddy) being i's centre
// less j's: half of what the two lack of `need` apart. False when they are
// that far apart already.
inline bool interestRepulsion(int i, int j, double ddx, double ddy, double need, double& px, double& py) {
    if (std::abs(ddx) >= need || std::abs(ddy) >= need)
        return false;
    const double dist2 = ddx * ddx + ddy * ddy;
    if (dist2 >= need * need)
        return false;
    double dist = std::sqrt(dist2);
    if (dist < 0.01) {
        const QPointF d = interestFixedDirection(i, j);
        ddx = d.x();
        ddy = d.y();
        dist = interestLength(ddx, ddy);
        if (dist >= need)
            return false;
    }
    const double push = (need - dist) * kInterestRepulsionShare / dist;
    px = ddx * push;
    py = ddy * push;
    return true;
}

// Both tests below compare a hair wide: each is followed by the exact test
// for whatever it lets through, and neither may ever leave out a pair the
// exact test takes, however the sums round.
constexpr double kInterestWiden = 1 + 1e-9;

// The circles one block of the separation looks at together.
constexpr int kSeparationBlock = 8;

// Doubles starting on a 64-byte boundary, so that eight of them from a
// multiple of eight on are one aligned read.
template <class T> struct InterestAligned {
    using value_type = T;
    InterestAligned() = default;
    template <class U> InterestAligned(const InterestAligned<U>&) {}
    T* allocate(std::size_t count) {
        return static_cast<T*>(::operator new[](count * sizeof(T), std::align_val_t(64)));
    }
    void deallocate(T* p, std::size_t) { ::operator delete[](p, std::align_val_t(64)); }
    template <class U> bool operator==(const InterestAligned<U>&) const { return true; }
};
using InterestDoubles = std::vector<double, InterestAligned<double>>;

// One bit per circle k of [from, to) (at most 64, bit k - from) whose
// centre lies closer to (xj, yj) than rGap[k] + rj, so that the circles
// within reach come out in index order.
std::uint64_t interestWithinReach(const double* x, const double* y, const double* rGap, int from, int to,
                                  double xj, double yj, double rj) {
    std::uint64_t word = 0;
    int k = from;
#if defined(__SSE2__)
    // Two circles per instruction.
    const __m128d vx = _mm_set1_pd(xj), vy = _mm_set1_pd(yj), vr = _mm_set1_pd(rj),
                  widen = _mm_set1_pd(kInterestWiden);
    for (; k + 2 <= to; k += 2) {
        const __m128d ddx = _mm_sub_pd(_mm_loadu_pd(x + k), vx);
        const __m128d ddy = _mm_sub_pd(_mm_loadu_pd(y + k), vy);
        const __m128d need = _mm_add_pd(_mm_loadu_pd(rGap + k), vr);
        const __m128d d2 = _mm_add_pd(_mm_mul_pd(ddx, ddx), _mm_mul_pd(ddy, ddy));
        const int in = _mm_movemask_pd(_mm_cmplt_pd(d2, _mm_mul_pd(_mm_mul_pd(need, need), widen)));
        word |= std::uint64_t(in) << (k - from);
    }
#endif
    for (; k < to; ++k) {
        const double ddx = x[k] - xj, ddy = y[k] - yj;
        const double need = rGap[k] + rj;
        word |= std::uint64_t(ddx * ddx + ddy * ddy < need * need * kInterestWiden) << (k - from);
    }
    return word;
}

// A place at or after `from` before which no circle from `from` on may lie
// closer to (xi, yi) than ri plus its radius on both axes. Here: from
// `from` on, in steps of kSeparationBlock, the first block of circles of
// which one may, or the first start with fewer than a block's circles left
// before `n`.
int interestNextNearBlock(const double* x, const double* y, const double* radii, int from, int n, double xi,
                          double yi, double ri) {
    for (; from + kSeparationBlock <= n; from += kSeparationBlock) {
#if defined(__SSE2__)
        const __m128d vx = _mm_set1_pd(xi), vy = _mm_set1_pd(yi), vr = _mm_set1_pd(ri),
                      widen = _mm_set1_pd(kInterestWiden), sign = _mm_set1_pd(-0.0);
        __m128d any = _mm_setzero_pd();
        for (int k = from; k < from + kSeparationBlock; k += 2) {
            const __m128d ddx = _mm_andnot_pd(sign, _mm_sub_pd(_mm_loadu_pd(x + k), vx));
            const __m128d ddy = _mm_andnot_pd(sign, _mm_sub_pd(_mm_loadu_pd(y + k), vy));
            const __m128d need = _mm_mul_pd(_mm_add_pd(_mm_loadu_pd(radii + k), vr), widen);
            any = _mm_or_pd(any, _mm_and_pd(_mm_cmplt_pd(ddx, need), _mm_cmplt_pd(ddy, need)));
        }
        if (_mm_movemask_pd(any) != 0)
            return from;
#else
        bool any = false;
        for (int k = from; k < from + kSeparationBlock; ++k) {
            const double need = (radii[k] + ri) * kInterestWiden;
            any |= (std::abs(x[k] - xi) < need) & (std::abs(y[k] - yi) < need);
        }
        if (any)
            return from;
#endif
    }
    return from;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same two tests four circles at a time, on processors that have the
// wider instructions (chosen once, at the first layout).
__attribute__((target("avx2"))) std::uint64_t interestWithinReachWide(const double* x, const double* y,
                                                                      const double* rGap, int from, int to,
                                                                      double xj, double yj, double rj) {
    std::uint64_t word = 0;
    int k = from;
    const __m256d vx = _mm256_set1_pd(xj), vy = _mm256_set1_pd(yj), vr = _mm256_set1_pd(rj),
                  widen = _mm256_set1_pd(kInterestWiden);
    for (; k + 4 <= to; k += 4) {
        const __m256d ddx = _mm256_sub_pd(_mm256_loadu_pd(x + k), vx);
        const __m256d ddy = _mm256_sub_pd(_mm256_loadu_pd(y + k), vy);
        const __m256d need = _mm256_add_pd(_mm256_loadu_pd(rGap + k), vr);
        const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(ddx, ddx), _mm256_mul_pd(ddy, ddy));
        const __m256d limit = _mm256_mul_pd(_mm256_mul_pd(need, need), widen);
        word |= std::uint64_t(_mm256_movemask_pd(_mm256_cmp_pd(d2, limit, _CMP_LT_OQ))) << (k - from);
    }
    return k < to ? word | interestWithinReach(x, y, rGap, k, to, xj, yj, rj) << (k - from) : word;
}

__attribute__((target("avx2"))) int interestNextNearBlockWide(const double* x, const double* y,
                                                              const double* radii, int from, int n, double xi,
                                                              double yi, double ri) {
    const __m256d vx = _mm256_set1_pd(xi), vy = _mm256_set1_pd(yi), vr = _mm256_set1_pd(ri),
                  widen = _mm256_set1_pd(kInterestWiden), sign = _mm256_set1_pd(-0.0);
    for (; from + kSeparationBlock <= n; from += kSeparationBlock) {
        __m256d any = _mm256_setzero_pd();
        for (int k = from; k < from + kSeparationBlock; k += 4) {
            const __m256d ddx = _mm256_andnot_pd(sign, _mm256_sub_pd(_mm256_loadu_pd(x + k), vx));
            const __m256d ddy = _mm256_andnot_pd(sign, _mm256_sub_pd(_mm256_loadu_pd(y + k), vy));
            const __m256d need = _mm256_mul_pd(_mm256_add_pd(_mm256_loadu_pd(radii + k), vr), widen);
            any = _mm256_or_pd(any, _mm256_and_pd(_mm256_cmp_pd(ddx, need, _CMP_LT_OQ),
                                                  _mm256_cmp_pd(ddy, need, _CMP_LT_OQ)));
        }
        if (_mm256_movemask_pd(any) != 0)
            return from;
    }
    return from;
}

// And eight at a time where the processor has the widest ones.
__attribute__((target("avx512f"))) std::uint64_t interestWithinReachWidest(const double* x, const double* y,
                                                                           const double* rGap, int from,
                                                                           int to, double xj, double yj,
                                                                           double rj) {
    std::uint64_t word = 0;
    int k = from;
    const __m512d vx = _mm512_set1_pd(xj), vy = _mm512_set1_pd(yj), vr = _mm512_set1_pd(rj),
                  widen = _mm512_set1_pd(kInterestWiden);
    for (; k + 8 <= to; k += 8) {
        const __m512d ddx = _mm512_sub_pd(_mm512_loadu_pd(x + k), vx);
        const __m512d ddy = _mm512_sub_pd(_mm512_loadu_pd(y + k), vy);
        const __m512d need = _mm512_add_pd(_mm512_loadu_pd(rGap + k), vr);
        const __m512d d2 = _mm512_add_pd(_mm512_mul_pd(ddx, ddx), _mm512_mul_pd(ddy, ddy));
        const __m512d limit = _mm512_mul_pd(_mm512_mul_pd(need, need), widen);
        word |= std::uint64_t(_mm512_cmp_pd_mask(d2, limit, _CMP_LT_OQ)) << (k - from);
    }
    return k < to ? word | interestWithinReach(x, y, rGap, k, to, xj, yj, rj) << (k - from) : word;
}

__attribute__((target("avx512f"))) int interestNextNearBlockWidest(const double* x, const double* y,
                                                                   const double* radii, int from, int n,
                                                                   double xi, double yi, double ri) {
    // The arrays start on a block's boundary and are filled up to a whole
    // block (see separateOverlaps): the blocks are read whole, aligned, and
    // the first near circle itself is returned.
    static_assert(kSeparationBlock == 8, "one block fills one register");
    const __m512d vx = _mm512_set1_pd(xi), vy = _mm512_set1_pd(yi), vr = _mm512_set1_pd(ri),
                  widen = _mm512_set1_pd(kInterestWiden);
    int start = from / kSeparationBlock * kSeparationBlock;
    __mmask8 lanes = __mmask8(0xFFu << (from - start));
    for (; start < n; start += kSeparationBlock, lanes = 0xFF) {
        const __m512d ddx = _mm512_abs_pd(_mm512_sub_pd(_mm512_load_pd(x + start), vx));
        const __m512d ddy = _mm512_abs_pd(_mm512_sub_pd(_mm512_load_pd(y + start), vy));
        const __m512d need = _mm512_mul_pd(_mm512_add_pd(_mm512_load_pd(radii + start), vr), widen);
        const __mmask8 near = _mm512_mask_cmp_pd_mask(_mm512_mask_cmp_pd_mask(lanes, ddx, need, _CMP_LT_OQ),
                                                      ddy, need, _CMP_LT_OQ);
        if (near != 0)
            return start + std::countr_zero(unsigned(near));
    }
    return n;
}

// The push of a pair worked out one at a time where the eight-at-a-time
// code below meets circles closer than the fixed-direction distance. Kept
// apart so that it is built for every processor, without fused products.
__attribute__((noinline)) bool interestRepulsionOne(int i, int j, double ddx, double ddy, double need,
                                                    double& px, double& py) {
    return interestRepulsion(i, j, ddx, ddy, need, px, py);
}

// A crowded circle j's pushes, its candidates (the circles within reach, as
// the bits of `words`) worked out eight at a time and added in index order,
// to the last bit as one at a time: every product and sum is rounded on its
// own, as the one-at-a-time code rounds them. `candidates` has room for
// n + 8 indices.
// GCC 12 takes the intrinsics' own undefined starting values for
// uninitialised variables.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f"))) void interestCrowdedPushesWidest(const double* x, const double* y,
                                                                    const double* r, const double* rGap,
                                                                    const std::uint64_t* words, int n, int j,
                                                                    int* candidates, double& sxOut,
                                                                    double& syOut) {
    constexpr int kRound = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    int count = 0;
    for (int w = 0; w < (n + 63) / 64; ++w)
        for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
            const int k = w * 64 + std::countr_zero(bits);
            if (k != j)
                candidates[count++] = k;
        }
    // The last block's unused places read as circle 0, and are left out.
    std::fill(candidates + count, candidates + count + 8, 0);
    const double xj = x[j], yj = y[j], rj = r[j], rjGap = rj + InterestGraphLayoutEngine::kNodeGap;
    const __m512d vxj = _mm512_set1_pd(xj), vyj = _mm512_set1_pd(yj), vrj = _mm512_set1_pd(rj),
                  vrjGap = _mm512_set1_pd(rjGap), half = _mm512_set1_pd(kInterestRepulsionShare),
                  tiny = _mm512_set1_pd(0.01), zero = _mm512_setzero_pd();
    const __m512i vj = _mm512_set1_epi64(j);
    double sx = 0, sy = 0;
    alignas(64) double px[8], py[8];
    for (int b = 0; b < count; b += 8) {
        const __mmask8 live = count - b >= 8 ? __mmask8(0xFF) : __mmask8((1u << (count - b)) - 1);
        const __m256i k32 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(candidates + b));
        const __m512d xk = _mm512_mask_i32gather_pd(zero, live, k32, x, 8);
        const __m512d yk = _mm512_mask_i32gather_pd(zero, live, k32, y, 8);
        const __m512d rk = _mm512_mask_i32gather_pd(zero, live, k32, r, 8);
        const __m512d rgk = _mm512_mask_i32gather_pd(zero, live, k32, rGap, 8);
        // A circle before j pushes as pair (k, j), one after as (j, k).
        const __mmask8 before = _mm512_cmplt_epi64_mask(_mm512_cvtepi32_epi64(k32), vj);
        const __m512d ddx = _mm512_mask_blend_pd(before, _mm512_sub_pd(vxj, xk), _mm512_sub_pd(xk, vxj));
        const __m512d ddy = _mm512_mask_blend_pd(before, _mm512_sub_pd(vyj, yk), _mm512_sub_pd(yk, vyj));
        const __m512d need = _mm512_mask_blend_pd(before, _mm512_add_pd(vrjGap, rk), _mm512_add_pd(rgk, vrj));
        __mmask8 in = _mm512_mask_cmp_pd_mask(live, _mm512_abs_pd(ddx), need, _CMP_LT_OQ);
        in = _mm512_mask_cmp_pd_mask(in, _mm512_abs_pd(ddy), need, _CMP_LT_OQ);
        const __m512d dist2 = _mm512_add_round_pd(_mm512_mul_round_pd(ddx, ddx, kRound),
                                                  _mm512_mul_round_pd(ddy, ddy, kRound), kRound);
        in = _mm512_mask_cmp_pd_mask(in, dist2, _mm512_mul_round_pd(need, need, kRound), _CMP_LT_OQ);
        if (in == 0)
            continue;
        const __m512d dist = _mm512_sqrt_pd(dist2);
        if (_mm512_mask_cmp_pd_mask(in, dist, tiny, _CMP_LT_OQ) != 0) {
            // A pair on the same spot: this block one pair at a time.
            for (int l = b; l < std::min(b + 8, count); ++l) {
                const int k = candidates[l];
                double qx, qy;
                if (k < j) {
                    if (interestRepulsionOne(k, j, x[k] - xj, y[k] - yj, rGap[k] + rj, qx, qy)) {
                        sx -= qx;
                        sy -= qy;
                    }
                } else if (interestRepulsionOne(j, k, xj - x[k], yj - y[k], rjGap + r[k], qx, qy)) {
                    sx += qx;
                    sy += qy;
                }
            }
            continue;
        }
        const __m512d push = _mm512_div_round_pd(
            _mm512_mul_round_pd(_mm512_sub_round_pd(need, dist, kRound), half, kRound), dist, kRound);
        _mm512_store_pd(px, _mm512_mul_round_pd(ddx, push, kRound));
        _mm512_store_pd(py, _mm512_mul_round_pd(ddy, push, kRound));
        for (unsigned bits = in; bits != 0; bits &= bits - 1) {
            const int l = std::countr_zero(bits);
            if ((before >> l) & 1) {
                sx -= px[l];
                sy -= py[l];
            } else {
                sx += px[l];
                sy += py[l];
            }
        }
    }
    sxOut = sx;
    syOut = sy;
}
#pragma GCC diagnostic pop
#endif

// The reach checks as this processor runs them fastest.
struct InterestReachChecks {
    decltype(&interestWithinReach) withinReach = &interestWithinReach;
    decltype(&interestNextNearBlock) nextNearBlock = &interestNextNearBlock;
    // Whether nextNearBlock hands back the first circle within reach itself
    // rather than a block that holds one.
    bool nextNearIsACircle = false;
    // A crowded circle's pushes eight at a time, where the processor can.
    void (*crowdedPushes)(const double*, const double*, const double*, const double*, const std::uint64_t*,
                          int, int, int*, double&, double&) = nullptr;
};

// The checks for at most `lanes` doubles per instruction (0: as many as
// the processor has).
InterestReachChecks interestReachChecksFor(int lanes) {
    InterestReachChecks t;
#if defined(__x86_64__) && defined(__GNUC__)
    const bool any = lanes <= 0;
    if ((any || lanes >= 8) && __builtin_cpu_supports("avx512f")) {
        t.withinReach = &interestWithinReachWidest;
        t.nextNearBlock = &interestNextNearBlockWidest;
        t.nextNearIsACircle = true;
        t.crowdedPushes = &interestCrowdedPushesWidest;
    } else if ((any || lanes >= 4) && __builtin_cpu_supports("avx2")) {
        t.withinReach = &interestWithinReachWide;
        t.nextNearBlock = &interestNextNearBlockWide;
    }
#else
    Q_UNUSED(lanes);
#endif
    return t;
}

InterestReachChecks& interestReachChecks() {
    static InterestReachChecks tests = interestReachChecksFor(0);
    return tests;
}

// From this many circles a separation pass runs on several threads.
constexpr int kTiledNodes = 256;
// The pass's pairs (i, j), i < j, in tiles of this many rows i by as many
// columns j.
constexpr int kSeparationTile = 128;
static_assert(kSeparationTile % kSeparationBlock == 0, "a tile's columns start on a block's boundary");

// How many pool threads help with a separation's passes; below zero as many
// as the machine can spare.
int& interestSeparationHelpers() {
    static int helpers = -1;
    return helpers;
}

// The separation's passes on several threads. A pass walks the pairs (i, j),
// i < j, row by row, each row in column order, and a push moves both circles
// of its pair, so what a pair sees depends only on the pairs before it that
// share one of its circles. Cut into tiles of rows by columns, tile (I, J)
// holds rows block I and columns block J (J >= I); it touches only the
// circles of those two blocks, and the pairs before its own that share one
// lie in the tiles above it, (I' < I, J), and to its left, (I, J' < J).
// A tile therefore runs once the tile just above and the one just left of
// it are done, on whichever thread takes it: tiles on one diagonal, I + J
// the same, share no circle and run side by side. Within a tile the rows
// run in order, each in column order, and a row's circle is kept in the
// arrays between its tiles, as no other row reads it meanwhile. Every pair
// thus finds its circles where the walk row by row has them, and the passes
// end where that walk ends, to the last bit.
// `rowPart(i, from, to, xi, yi)` runs row i's pairs with from … to - 1 and
// says whether one of them pushed.
template <class RowPart>
void separateInTiles(int n, int passes, int helpers, const RowPart& rowPart, double* x, double* y) {
    const int blocks = (n + kSeparationTile - 1) / kSeparationTile;
    // The tiles diagonal by diagonal, so that a tile's two tiles before it
    // come earlier in the order in which the threads take them.
    std::vector<std::pair<int, int>> order;
    order.reserve(std::size_t(blocks) * std::size_t(blocks + 1) / 2);
    for (int diagonal = 0; diagonal <= 2 * (blocks - 1); ++diagonal)
        for (int row = std::max(0, diagonal - (blocks - 1)); row <= diagonal / 2; ++row)
            order.emplace_back(row, diagonal - row);
    // Per tile, the number of passes that are through with it.
    struct alignas(64) Done {
        std::atomic<int> passes{0};
    };
    const std::unique_ptr<Done[]> done(new Done[std::size_t(blocks) * std::size_t(blocks)]);
    const auto tile = [&](int row, int column) -> Done& {
        return done[std::size_t(row) * std::size_t(blocks) + std::size_t(column)];
    };
    std::atomic<bool> movedAny{false};
    runRoundsTogether(
        backgroundPool(), helpers, passes, int(order.size()),
        [&](int pass, int part) {
            const auto [row, column] = order[std::size_t(part)];
            const auto follow = [&](Done& before) {
                int looks = 0;
                while (before.passes.load(std::memory_order_acquire) <= pass)
                    waitALook(looks);
            };
            if (row > 0)
                follow(tile(row - 1, column));
            if (column > row)
                follow(tile(row, column - 1));
            const int columnsFrom = column * kSeparationTile;
            const int columnsTo = std::min(columnsFrom + kSeparationTile, n);
            bool moved = false;
            for (int i = row * kSeparationTile; i < std::min((row + 1) * kSeparationTile, n); ++i) {
                const int from = std::max(i + 1, columnsFrom);
                if (from >= columnsTo)
                    continue;
                double xi = x[i], yi = y[i];
                moved |= rowPart(i, from, columnsTo, xi, yi);
                x[i] = xi;
                y[i] = yi;
            }
            if (moved)
                movedAny.store(true, std::memory_order_relaxed);
            tile(row, column).passes.store(pass + 1, std::memory_order_release);
        },
        [&](int) { return movedAny.exchange(false, std::memory_order_relaxed); });
}

int separationHelpers() {
    const int chosen = interestSeparationHelpers();
    return chosen >= 0 ? chosen : roundHelpersAtHand(backgroundPool());
}
} // namespace

void InterestGraphLayoutEngine::limitVectorLanes(int lanes) {
    interestReachChecks() = interestReachChecksFor(lanes);
}

void InterestGraphLayoutEngine::useSeparationHelpers(int helpers) {
    interestSeparationHelpers() = helpers;
}

std::vector<std::vector<int>> InterestGraphLayoutEngine::connectedComponents(const InterestGraphData& graph) {
    std::vector<std::vector<int>> components;
    QHash<int, int> slot;
    for (int i = 0; i < graph.nodes.size(); ++i) {
        const int community = graph.nodes[i].community;
        auto it = slot.find(community);
        if (it == slot.end()) {
            it = slot.insert(community, int(components.size()));
            components.emplace_back();
        }
        components[std::size_t(*it)].push_back(i);
    }
    return components;
}

InterestGraphLayoutEngine::Centers
InterestGraphLayoutEngine::forceLayoutSubset(const std::vector<int>& indices, const InterestGraphData& graph,
                                             const std::vector<double>& radii,
                                             const std::atomic<bool>* cancelled) {
    const int n = int(indices.size());
    if (n == 0)
        return {};
    if (n == 1)
        return {QPointF(0, 0)};
    std::vector<double> r(static_cast<std::size_t>(n));
    QHash<QString, int> localOf;
    localOf.reserve(n);
    for (int i = 0; i < n; ++i) {
        r[std::size_t(i)] = radii[std::size_t(indices[std::size_t(i)])];
        localOf.insert(graph.nodes[indices[std::size_t(i)]].tag, i);
    }
    struct Spring {
        int a;
        int b;
        double strength; // factor times (ln(shared + 1) + 1)
    };
    std::vector<Spring> springs;
    for (int a = 0; a < n; ++a) {
        for (const InterestNeighbour& nb : graph.nodes[indices[std::size_t(a)]].neighbours) {
            const auto it = localOf.constFind(nb.tag);
            if (it == localOf.cend() || a >= *it)
                continue;
            springs.push_back({a, *it, kInterestSpringFactor * (std::log(double(nb.shared) + 1) + 1)});
        }
    }
    const double meanRadius = std::accumulate(r.begin(), r.end(), 0.0) / n;
    const double startRadius = kInterestStartSpacing * n + meanRadius;
    InterestDoubles x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    std::vector<double> dx(static_cast<std::size_t>(n)), dy(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[std::size_t(i)] = std::cos(i * kGoldenAngle) * startRadius;
        y[std::size_t(i)] = std::sin(i * kGoldenAngle) * startRadius;
    }
    double temperature = kInterestStartSpacing * meanRadius;
    const double cooling = kInterestStartSpacing * meanRadius / kInterestCoolingDivisor;
    // The widest reach of any pair: the two largest radii and the gap.
    const double reach = 2 * *std::max_element(r.begin(), r.end()) + kNodeGap;
    InterestDoubles rGap(r.size());
    for (std::size_t i = 0; i < r.size(); ++i)
        rGap[i] = r[i] + kNodeGap;
    const InterestReachChecks& near = interestReachChecks();
    // Parts of the circles that gather their pushes side by side: each
    // writes only its own circles' displacements, so the result does not
    // depend on how the parts are shared out.
    const int parts = n >= kParallelNodes ? kRepulsionParts : 1;
    // The springs' pulls are worked out by the same parts alongside the
    // pushes (the distance's square root is what costs); each circle adds
    // its own afterwards, in the springs' order.
    struct SpringPull {
        double ddx, ddy, f;
        bool acts;
    };
    std::vector<SpringPull> pulls(springs.size());
    const auto pullSprings = [&](int part) {
        const std::size_t from = springs.size() * std::size_t(part) / std::size_t(parts),
                          to = springs.size() * std::size_t(part + 1) / std::size_t(parts);
        for (std::size_t k = from; k < to; ++k) {
            const Spring& s = springs[k];
            SpringPull& pull = pulls[k];
            pull.ddx = x[std::size_t(s.a)] - x[std::size_t(s.b)];
            pull.ddy = y[std::size_t(s.a)] - y[std::size_t(s.b)];
            const double dist = interestLength(pull.ddx, pull.ddy);
            pull.acts = dist >= 0.01;
            if (!pull.acts)
                continue;
            const double rest = r[std::size_t(s.a)] + r[std::size_t(s.b)] + kNodeGap;
            pull.f = (dist - rest) / dist * s.strength;
        }
    };

    // Only circles closer than their radii and the gap repel. Each
    // circle gathers the pushes of its pairs and adds them in the order
    // of the other circle's index, which is the order in which a walk
    // over every pair i < j adds them, to the last bit. While the
    // circles lie spread out the pairs come from the neighbouring grid
    // cells; once they crowd into a few cells every other circle is
    // looked at, which then costs less than sorting what the cells hold.
    PointCellGrid grid;
    bool crowded = false;
    const auto prepare = [&] {
        grid.build(x, y, reach, reach);
        crowded = grid.pairEstimate() * 3 > double(n) * n;
    };
    const auto gather = [&](int part) {
        pullSprings(part);
        std::vector<InterestPush> pushes;
        std::vector<std::uint64_t> words(crowded ? std::size_t(n + 63) / 64 : 0);
        std::vector<int> candidates(crowded && near.crowdedPushes ? std::size_t(n) + 8 : 0);
        const int from = int(std::int64_t(n) * part / parts), to = int(std::int64_t(n) * (part + 1) / parts);
        for (int j = from; j < to; ++j) {
            double sx = 0, sy = 0;
            if (crowded) {
                // First the circles within reach, four at a time, as the
                // bits of a word per 64 circles, so that the bits come
                // out in index order; then their pushes.
                // The words are all made before any push, so that the sums
                // stay in registers while the pushes are added.
                const double xj = x[std::size_t(j)], yj = y[std::size_t(j)], rj = r[std::size_t(j)];
                const double rjGap = rj + kNodeGap;
                for (int base = 0; base < n; base += 64)
                    words[std::size_t(base / 64)] = near.withinReach(x.data(), y.data(), rGap.data(), base,
                                                                     std::min(base + 64, n), xj, yj, rj);
                if (near.crowdedPushes) {
                    near.crowdedPushes(x.data(), y.data(), r.data(), rGap.data(), words.data(), n, j,
                                       candidates.data(), sx, sy);
                    dx[std::size_t(j)] = sx;
                    dy[std::size_t(j)] = sy;
                    continue;
                }
                for (int base = 0; base < n; base += 64) {
                    for (std::uint64_t bits = words[std::size_t(base / 64)]; bits != 0; bits &= bits - 1) {
                        const int k = base + std::countr_zero(bits);
                        double px, py;
                        if (k < j) {
                            if (interestRepulsion(k, j, x[std::size_t(k)] - xj, y[std::size_t(k)] - yj,
                                                  rGap[std::size_t(k)] + rj, px, py)) {
                                sx -= px;
                                sy -= py;
                            }
                        } else if (k > j &&
                                   interestRepulsion(j, k, xj - x[std::size_t(k)], yj - y[std::size_t(k)],
                                                     rjGap + r[std::size_t(k)], px, py)) {
                            sx += px;
                            sy += py;
                        }
                    }
                }
            } else {
                pushes.clear();
                grid.around(j, [&](int k) {
                    if (k == j)
                        return;
                    const int i = std::min(j, k), l = std::max(j, k);
                    double px, py;
                    if (interestRepulsion(i, l, x[std::size_t(i)] - x[std::size_t(l)],
                                          y[std::size_t(i)] - y[std::size_t(l)],
                                          (r[std::size_t(i)] + kNodeGap) + r[std::size_t(l)], px, py))
                        pushes.push_back({k, px, py});
                });
                std::sort(pushes.begin(), pushes.end(),
                          [](const InterestPush& a, const InterestPush& b) { return a.other < b.other; });
                for (const InterestPush& p : pushes) {
                    // The lower index of a pair takes the push, the
                    // higher gives it.
                    if (p.other > j) {
                        sx += p.x;
                        sy += p.y;
                    } else {
                        sx -= p.x;
                        sy -= p.y;
                    }
                }
            }
            dx[std::size_t(j)] = sx;
            dy[std::size_t(j)] = sy;
        }
    };
    // Each circle's springs in the springs' order, each as the spring's
    // place in that order times two, plus one where the circle is the
    // spring's second end: a circle adds its pulls in the order a walk over
    // the springs does, so the circles can be settled side by side.
    std::vector<int> springsFrom(static_cast<std::size_t>(n) + 1, 0), springEnds(springs.size() * 2);
    for (const Spring& s : springs) {
        ++springsFrom[std::size_t(s.a) + 1];
        ++springsFrom[std::size_t(s.b) + 1];
    }
    std::partial_sum(springsFrom.begin(), springsFrom.end(), springsFrom.begin());
    {
        std::vector<int> at(springsFrom.begin(), springsFrom.end() - 1);
        for (std::size_t k = 0; k < springs.size(); ++k) {
            springEnds[std::size_t(at[std::size_t(springs[k].a)]++)] = int(k) * 2;
            springEnds[std::size_t(at[std::size_t(springs[k].b)]++)] = int(k) * 2 + 1;
        }
    }
    // The springs' pulls, gravity and the move of one part's circles.
    const auto settle = [&](int part) {
        const int from = int(std::int64_t(n) * part / parts), to = int(std::int64_t(n) * (part + 1) / parts);
        for (int i = from; i < to; ++i) {
            double sx = dx[std::size_t(i)], sy = dy[std::size_t(i)];
            for (int e = springsFrom[std::size_t(i)]; e < springsFrom[std::size_t(i) + 1]; ++e) {
                const int end = springEnds[std::size_t(e)];
                const SpringPull& pull = pulls[std::size_t(end / 2)];
                if (!pull.acts)
                    continue;
                // The first end is pulled towards the second, the second
                // towards the first.
                if (end % 2 == 0) {
                    sx -= pull.ddx * pull.f;
                    sy -= pull.ddy * pull.f;
                } else {
                    sx += pull.ddx * pull.f;
                    sy += pull.ddy * pull.f;
                }
            }
            sx -= x[std::size_t(i)] * kInterestGravity;
            sy -= y[std::size_t(i)] * kInterestGravity;
            const double len = interestLength(sx, sy);
            if (len < kInterestMinMove)
                continue;
            const double move = std::min(len, temperature) / len;
            x[std::size_t(i)] += sx * move;
            y[std::size_t(i)] += sy * move;
        }
    };
    const auto cool = [&] { temperature = std::max(temperature - cooling, 1.0); };
    const auto stopped = [&] { return cancelled && cancelled->load(std::memory_order_relaxed); };
    if (stopped())
        return {};
    prepare();
    // Where the machine has processors to spare, the threads that gather
    // stay on from step to step; otherwise each step wakes its own.
    const int helpers = parts > 1 ? roundHelpersAtHand(backgroundPool()) : 0;
    if (helpers > 0) {
        // Two rounds a step: the pushes and pulls worked out, then the
        // circles moved.
        bool halted = false;
        runRoundsTogether(
            backgroundPool(), helpers, 2 * kIterations, parts,
            [&](int round, int part) {
                if (round % 2 == 0)
                    gather(part);
                else
                    settle(part);
            },
            [&](int round) {
                if (round % 2 == 0)
                    return true;
                cool();
                if (round / 2 + 1 == kIterations)
                    return false;
                if (stopped()) {
                    halted = true;
                    return false;
                }
                prepare();
                return true;
            });
        if (halted)
            return {};
    } else {
        for (int step = 0; step < kIterations; ++step) {
            if (step > 0) {
                if (stopped())
                    return {};
                prepare();
            }
            runPartsTogether(backgroundPool(), parts, gather);
            for (int part = 0; part < parts; ++part)
                settle(part);
            cool();
        }
    }
    Centers centers(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        centers[std::size_t(i)] = QPointF(x[std::size_t(i)], y[std::size_t(i)]);
    separateOverlaps(centers, r, kComponentPasses, kNodeGap);
    return centers;
}

void InterestGraphLayoutEngine::separateOverlaps(Centers& centers, const std::vector<double>& radii,
                                                 int passes, double gap) {
    const int n = int(centers.size());
    // Plain arrays, each pass looks at every pair: aligned to whole blocks
    // and filled up to the next whole block with circles no row can reach.
    const std::size_t padded = (std::size_t(n) + kSeparationBlock - 1) / kSeparationBlock * kSeparationBlock;
    InterestDoubles xs(padded, std::numeric_limits<double>::max()),
        ys(padded, std::numeric_limits<double>::max()), rs(padded, 0.0);
    double* const x = xs.data();
    double* const y = ys.data();
    for (int i = 0; i < n; ++i) {
        x[i] = centers[std::size_t(i)].x();
        y[i] = centers[std::size_t(i)].y();
        rs[std::size_t(i)] = radii[std::size_t(i)];
    }
    const InterestReachChecks& near = interestReachChecks();
    // Few pairs overlap once the circles have been pushed apart: a row
    // looks at eight circles at once where its circle stands now and takes
    // them one by one only when one of them is within reach on both axes.
    // A block passed over holds no pair the walk would move, so the same
    // pairs move in the same order, to the last bit.
    // Row i's pairs with the circles from..to - 1, circle i at (xi, yi);
    // whether any of them pushed.
    const auto rowPart = [&](int i, int from, int to, double& xi, double& yi) {
        const double ri = radii[std::size_t(i)] + gap;
        bool moved = false;
        while (from < to) {
            from = near.nextNearBlock(x, y, rs.data(), from, to, xi, yi, ri);
            // That circle alone, where it is one within reach: a push
            // moves circle i, and the next look starts from where it
            // then stands. Otherwise up to the end of the block `from`
            // is in.
            const int last = near.nextNearIsACircle
                                 ? std::min(from + 1, to)
                                 : std::min((from / kSeparationBlock + 1) * kSeparationBlock, to);
            for (int j = from; j < last; ++j) {
                const double need = ri + radii[std::size_t(j)];
                double ddx = xi - x[std::size_t(j)];
                double ddy = yi - y[std::size_t(j)];
                if (std::abs(ddx) >= need || std::abs(ddy) >= need)
                    continue;
                double dist = interestLength(ddx, ddy);
                if (dist < 0.001) {
                    const QPointF d = interestFixedDirection(i, j);
                    ddx = d.x();
                    ddy = d.y();
                    dist = interestLength(ddx, ddy);
                }
                if (dist >= need)
                    continue;
                const double shift = (need - dist) / 2 / dist;
                xi += ddx * shift;
                yi += ddy * shift;
                x[std::size_t(j)] -= ddx * shift;
                y[std::size_t(j)] -= ddy * shift;
                moved = true;
            }
            from = last;
        }
        return moved;
    };
    const int helpers = n >= kTiledNodes ? separationHelpers() : 0;
    if (helpers > 0) {
        separateInTiles(n, passes, helpers, rowPart, x, y);
    } else {
        for (int pass = 0; pass < passes; ++pass) {
            bool moved = false;
            for (int i = 0; i < n; ++i) {
                // Circle i stays in registers while its row runs: no later
                // circle of the row is i.
                double xi = x[std::size_t(i)], yi = y[std::size_t(i)];
                moved |= rowPart(i, i + 1, n, xi, yi);
                x[std::size_t(i)] = xi;
                y[std::size_t(i)] = yi;
            }
            if (!moved)
                break;
        }
    }
    for (int i = 0; i < n; ++i)
        centers[std::size_t(i)] = QPointF(x[std::size_t(i)], y[std::size_t(i)]);
}

InterestGraphLayoutEngine::ComponentBounds
InterestGraphLayoutEngine::componentBounds(const ComponentLayout& layout, const std::vector<double>& radii) {
    if (layout.positions.empty())
        return {80, 80, QPointF(0, 0)};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (std::size_t k = 0; k < layout.positions.size(); ++k) {
        const QPointF& p = layout.positions[k];
        const double r = radii[std::size_t(layout.indices[k])];
        if (k == 0) {
            minX = p.x() - r;
            minY = p.y() - r;
            maxX = p.x() + r;
            maxY = p.y() + r;
            continue;
        }
        minX = std::min(minX, p.x() - r);
        minY = std::min(minY, p.y() - r);
        maxX = std::max(maxX, p.x() + r);
        maxY = std::max(maxY, p.y() + r);
    }
    return {maxX - minX, maxY - minY, QPointF((minX + maxX) / 2, (minY + maxY) / 2)};
}

InterestGraphLayoutEngine::Centers
InterestGraphLayoutEngine::arrangeComponents(const std::vector<ComponentLayout>& layouts, int nodeCount,
                                             const std::vector<double>& radii) {
    Centers result(std::size_t(std::max(nodeCount, 0)), QPointF(0, 0));
    if (layouts.size() == 1) {
        const ComponentLayout& only = layouts.front();
        for (std::size_t k = 0; k < only.indices.size(); ++k)
            result[std::size_t(only.indices[k])] = only.positions[k];
        return result;
    }
    std::vector<ComponentBounds> bounds;
    bounds.reserve(layouts.size());
    double paddedArea = 0;
    for (const ComponentLayout& l : layouts) {
        bounds.push_back(componentBounds(l, radii));
        paddedArea += (bounds.back().width + kPackingGap) * (bounds.back().height + kPackingGap);
    }
    std::vector<std::size_t> order(layouts.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&bounds](std::size_t a, std::size_t b) {
        return bounds[a].width * bounds[a].height > bounds[b].width * bounds[b].height;
    });
    const double limit = std::sqrt(paddedArea) * kRowWidthFactor;
    std::vector<QPointF> slots(layouts.size());
    double x = 0, y = 0, rowHeight = 0;
    for (std::size_t c : order) {
        const double w = bounds[c].width, v = bounds[c].height;
        if (x > 0 && x + w + kPackingGap > limit) {
            y += rowHeight;
            x = 0;
            rowHeight = 0;
        }
        slots[c] = QPointF(x + w / 2, y + v / 2);
        rowHeight = std::max(rowHeight, v + kPackingGap);
        x += w + kPackingGap;
    }
    double extentX = 0, extentY = 0;
    for (std::size_t c = 0; c < layouts.size(); ++c) {
        extentX = std::max(extentX, slots[c].x() + bounds[c].width / 2);
        extentY = std::max(extentY, slots[c].y() + bounds[c].height / 2);
    }
    const QPointF centre(extentX / 2, extentY / 2);
    for (std::size_t c = 0; c < layouts.size(); ++c) {
        const ComponentLayout& l = layouts[c];
        for (std::size_t k = 0; k < l.indices.size(); ++k)
            result[std::size_t(l.indices[k])] = l.positions[k] - bounds[c].center + slots[c] - centre;
    }
    return result;
}

std::vector<InterestGraphPlacement> InterestGraphLayoutEngine::compute(const InterestGraphData& graph,
                                                                       const std::atomic<bool>* cancelled) {
    const int n = int(graph.nodes.size());
    if (n == 0)
        return {};
    const int minCount = graph.minCount(), maxCount = graph.maxCount();
    std::vector<double> radii(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        radii[std::size_t(i)] = graph.nodes[i].radiusFor(minCount, maxCount);
    if (n == 1)
        return {InterestGraphPlacement{graph.nodes.front(), QPointF(0, 0), radii.front()}};

    Centers centers;
    const std::vector<std::vector<int>> components = connectedComponents(graph);
    if (components.size() == 1) {
        centers = forceLayoutSubset(components.front(), graph, radii, cancelled);
    } else {
        std::vector<ComponentLayout> layouts;
        layouts.reserve(components.size());
        for (const std::vector<int>& indices : components)
            layouts.push_back({indices, forceLayoutSubset(indices, graph, radii, cancelled)});
        // A community cut short has no positions to arrange.
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return {};
        centers = arrangeComponents(layouts, n, radii);
    }
    if (cancelled && cancelled->load(std::memory_order_relaxed))
        return {};
    separateOverlaps(centers, radii, kFinalPasses, kFinalGap);
    std::vector<InterestGraphPlacement> placements;
    placements.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        placements.push_back({graph.nodes[i], centers[std::size_t(i)], radii[std::size_t(i)]});
    return placements;
}

InterestGraphLayoutEngine::Shifted
InterestGraphLayoutEngine::shiftToPositive(std::vector<InterestGraphPlacement> placements) {
    if (placements.empty())
        return {{}, QSizeF(0, 0)};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const InterestGraphPlacement& p : placements) {
        const double l = p.center.x() - p.radius, t = p.center.y() - p.radius;
        const double r = p.center.x() + p.radius, b = p.center.y() + p.radius;
        if (first) {
            minX = l;
            minY = t;
            maxX = r;
            maxY = b;
            first = false;
            continue;
        }
        minX = std::min(minX, l);
        minY = std::min(minY, t);
        maxX = std::max(maxX, r);
        maxY = std::max(maxY, b);
    }
    const QPointF offset(kMargin - minX, kMargin - minY);
    for (InterestGraphPlacement& p : placements)
        p.center += offset;
    return {std::move(placements), QSizeF(maxX - minX + 2 * kMargin, maxY - minY + 2 * kMargin)};
}

} // namespace velkaris
