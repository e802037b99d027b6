#include "features/mindmap/domain/tag_graph_positions.h"

#include "shared/utils/background_pool.h"
#include "shared/utils/parts_together.h"
#include "shared/utils/point_cell_grid.h"
#include "shared/utils/rounds_together.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace velkaris {

namespace tag_graph_positions {

namespace {
// Components from this size on share their steps out between threads, in
// this many parts; smaller ones are done before threads would have started.
constexpr int kParallelNodes = 256;
constexpr int kForceParts = 16;
} // namespace

int forceIterations(int m) {
    // The overlap push costs m(m-1)/2 tests per iteration, so bigger
    // components get fewer iterations to keep the layout short.
    if (m <= 24)
        return 180;
    if (m <= 60)
        return 110;
    if (m <= 120)
        return 70;
    return 48;
}

std::vector<std::vector<int>> connectedComponents(int n, const std::vector<TagEdge>& edges) {
    std::vector<int> parent(static_cast<std::size_t>(std::max(n, 0)));
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&parent](int x) {
        while (parent[std::size_t(x)] != x) {
            parent[std::size_t(x)] = parent[std::size_t(parent[std::size_t(x)])];
            x = parent[std::size_t(x)];
        }
        return x;
    };
    for (const TagEdge& e : edges) {
        const int a = find(e.from);
        const int b = find(e.to);
        if (a != b)
            parent[std::size_t(b)] = a;
    }
    std::vector<std::vector<int>> groups;
    std::vector<int> groupOfRoot(parent.size(), -1);
    for (int i = 0; i < n; ++i) {
        const int root = find(i);
        if (groupOfRoot[std::size_t(root)] < 0) {
            groupOfRoot[std::size_t(root)] = int(groups.size());
            groups.emplace_back();
        }
        groups[std::size_t(groupOfRoot[std::size_t(root)])].push_back(i);
    }
    return groups;
}

std::vector<PillVec> forceLayoutSubset(const std::vector<int>& indices, const std::vector<TagEdge>& edges,
                                       const std::vector<PillVec>& halfSizes) {
    const int m = int(indices.size());
    if (m <= 1)
        return std::vector<PillVec>(std::size_t(m), PillVec{});
    std::vector<int> local(halfSizes.size(), -1);
    std::vector<PillVec> h(static_cast<std::size_t>(m));
    double meanW = 0, meanH = 0;
    for (int k = 0; k < m; ++k) {
        local[std::size_t(indices[std::size_t(k)])] = k;
        h[std::size_t(k)] = halfSizes[std::size_t(indices[std::size_t(k)])];
        meanW += h[std::size_t(k)].x;
        meanH += h[std::size_t(k)].y;
    }
    meanW /= m;
    meanH /= m;
    std::vector<TagEdge> localEdges;
    for (const TagEdge& e : edges) {
        const int a = local[std::size_t(e.from)];
        const int b = local[std::size_t(e.to)];
        if (a >= 0 && b >= 0)
            localEdges.push_back({a, b, e.weight});
    }
    const double radius = 2 * meanW + meanH + 10.0 * m;
    std::vector<PillVec> pos(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k)
        pos[std::size_t(k)] = {radius * std::cos(k * tag_pill_separation::kGoldenAngle),
                               radius * std::sin(k * tag_pill_separation::kGoldenAngle)};
    const int iterations = forceIterations(m);
    const double t0 = 2.5 * (meanW + meanH);
    double temperature = t0;
    // Two pills push each other only when their boxes come closer than the
    // gap on both axes: the widest and the tallest pill set the reach.
    double reachX = 0, reachY = 0;
    for (const PillVec& half : h) {
        reachX = std::max(reachX, 2 * half.x + tag_pill_separation::kGap);
        reachY = std::max(reachY, 2 * half.y + tag_pill_separation::kGap);
    }
    // What a spring's pull is multiplied with, per edge.
    std::vector<double> ideal(localEdges.size()), strength(localEdges.size());
    for (std::size_t e = 0; e < localEdges.size(); ++e) {
        const PillVec& ha = h[std::size_t(localEdges[e].from)];
        const PillVec& hb = h[std::size_t(localEdges[e].to)];
        ideal[e] = std::max(ha.x + hb.x + 20, ha.y + hb.y + 20) + 32;
        strength[e] = std::log(localEdges[e].weight + 1.0) + 1;
    }
    // Each node's springs in edge order, as a walk over the edges adds them:
    // every step writes each spring's pull into one slot per end, and each
    // node then adds its own slots.
    std::vector<int> slotStart(std::size_t(m) + 1, 0), fromSlot(localEdges.size()), toSlot(localEdges.size());
    for (const TagEdge& edge : localEdges) {
        ++slotStart[std::size_t(edge.from) + 1];
        ++slotStart[std::size_t(edge.to) + 1];
    }
    for (std::size_t k = 1; k < slotStart.size(); ++k)
        slotStart[k] += slotStart[k - 1];
    {
        std::vector<int> fill(slotStart.begin(), slotStart.end() - 1);
        for (std::size_t e = 0; e < localEdges.size(); ++e) {
            fromSlot[e] = fill[std::size_t(localEdges[e].from)]++;
            toSlot[e] = fill[std::size_t(localEdges[e].to)]++;
        }
    }
    std::vector<PillVec> slots(std::size_t(slotStart.back()));
    PointCellGrid grid;
    std::vector<double> xs(static_cast<std::size_t>(m)), ys(static_cast<std::size_t>(m));
    std::vector<PillVec> d(static_cast<std::size_t>(m));
    struct Push {
        int other;
        PillVec p;
    };
    // Large components share each step out in parts, each part writing only
    // its own nodes and edges: a node's sums are the same whatever thread
    // adds them.
    const int parts = m >= kParallelNodes ? kForceParts : 1;
    auto range = [parts](std::size_t size, int part) {
        return std::pair<std::size_t, std::size_t>(size * std::size_t(part) / std::size_t(parts),
                                                   size * std::size_t(part + 1) / std::size_t(parts));
    };
    bool crowded = false;
    // The step's start: the positions in the grid.
    const auto prepare = [&] {
        for (int k = 0; k < m; ++k) {
            xs[std::size_t(k)] = pos[std::size_t(k)].x;
            ys[std::size_t(k)] = pos[std::size_t(k)].y;
        }
        grid.build(xs, ys, reachX, reachY);
        crowded = grid.pairEstimate() * 3 > double(m) * m;
    };
    // First the pushes and the springs' pulls, from the positions at the
    // start of the step.
    const auto pushAndPull = [&](int part) {
        std::vector<Push> pushes;
        const auto [first, last] = range(std::size_t(m), part);
        for (int l = int(first); l < int(last); ++l) {
            // Each pill gathers the pushes of its pairs and adds them in
            // the order of the other pill's index, which is the order in
            // which a walk over every pair k < l adds them, to the last
            // bit. The pairs come from the neighbouring grid cells, or
            // from every other pill while the pills crowd into a few
            // cells.
            PillVec sum;
            auto add = [&](int k) {
                const int a = std::min(k, l), b = std::max(k, l);
                const auto p = tagPillOverlapPush(h[std::size_t(a)], h[std::size_t(b)],
                                                  pos[std::size_t(a)].x - pos[std::size_t(b)].x,
                                                  pos[std::size_t(a)].y - pos[std::size_t(b)].y);
                if (p)
                    pushes.push_back({k, *p});
            };
            pushes.clear();
            if (crowded) {
                for (int k = 0; k < m; ++k)
                    if (k != l)
                        add(k);
            } else {
                grid.around(l, [&](int k) {
                    if (k != l)
                        add(k);
                });
                std::sort(pushes.begin(), pushes.end(),
                          [](const Push& a, const Push& b) { return a.other < b.other; });
            }
            // The lower index of a pair takes the push, the higher gives it.
            for (const Push& push : pushes) {
                if (push.other > l) {
                    sum.x += push.p.x;
                    sum.y += push.p.y;
                } else {
                    sum.x -= push.p.x;
                    sum.y -= push.p.y;
                }
            }
            d[std::size_t(l)] = sum;
        }
        const auto [from, to] = range(localEdges.size(), part);
        for (std::size_t e = from; e < to; ++e) {
            const TagEdge& edge = localEdges[e];
            const PillVec& pa = pos[std::size_t(edge.from)];
            const PillVec& pb = pos[std::size_t(edge.to)];
            const double vx = pa.x - pb.x, vy = pa.y - pb.y;
            const double dist = std::hypot(vx, vy);
            if (dist < 0.01) {
                // Adding -0 leaves any sum as it is.
                slots[std::size_t(fromSlot[e])] = slots[std::size_t(toSlot[e])] = {-0.0, -0.0};
                continue;
            }
            const double f = (dist - ideal[e]) / dist * 0.18 * strength[e];
            // Taking the pull away is adding its negation, to the bit.
            slots[std::size_t(fromSlot[e])] = {-(f * vx), -(f * vy)};
            slots[std::size_t(toSlot[e])] = {f * vx, f * vy};
        }
    };
    // Then node by node: the springs in edge order, each pulling its first
    // end back and its second forward, gravity, and the move.
    const auto move = [&](int part) {
        const auto [first, last] = range(std::size_t(m), part);
        for (std::size_t k = first; k < last; ++k) {
            PillVec& dk = d[k];
            for (int i = slotStart[k]; i < slotStart[k + 1]; ++i) {
                dk.x += slots[std::size_t(i)].x;
                dk.y += slots[std::size_t(i)].y;
            }
            dk.x -= 0.02 * pos[k].x;
            dk.y -= 0.02 * pos[k].y;
            const double len = std::hypot(dk.x, dk.y);
            if (len < 0.01)
                continue;
            const double step = std::min(len, temperature);
            pos[k].x += dk.x / len * step;
            pos[k].y += dk.y / len * step;
        }
    };
    const auto cool = [&] { temperature = std::max(temperature - t0 / (iterations + 1), 1.0); };
    prepare();
    // Where the machine has processors to spare, the threads stay on from
    // half step to half step; otherwise each half step wakes its own.
    const int helpers = parts > 1 && iterations > 0 ? roundHelpersAtHand(backgroundPool()) : 0;
    if (helpers > 0) {
        runRoundsTogether(
            backgroundPool(), helpers, 2 * iterations, parts,
            [&](int half, int part) {
                if (half % 2 == 0)
                    pushAndPull(part);
                else
                    move(part);
            },
            [&](int half) {
                if (half % 2 == 1) {
                    cool();
                    if (half + 1 < 2 * iterations)
                        prepare();
                }
                return true;
            });
    } else {
        for (int it = 0; it < iterations; ++it) {
            if (it > 0)
                prepare();
            runPartsTogether(backgroundPool(), parts, pushAndPull);
            runPartsTogether(backgroundPool(), parts, move);
            cool();
        }
    }
    separateTagPillOverlaps(pos, h);
    return pos;
}

ComponentBounds componentBounds(const ComponentLayout& layout, const std::vector<PillVec>& halfSizes) {
    if (layout.positions.empty())
        return {};
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (std::size_t k = 0; k < layout.positions.size(); ++k) {
        const PillVec& p = layout.positions[k];
        const PillVec& h = halfSizes[std::size_t(layout.indices[k])];
        minX = std::min(minX, p.x - h.x);
        maxX = std::max(maxX, p.x + h.x);
        minY = std::min(minY, p.y - h.y);
        maxY = std::max(maxY, p.y + h.y);
    }
    return {maxX - minX, maxY - minY, {(minX + maxX) / 2, (minY + maxY) / 2}};
}

std::vector<PillVec> arrangeComponents(const std::vector<ComponentLayout>& layouts, int n,
                                       const std::vector<PillVec>& halfSizes) {
    std::vector<PillVec> result(static_cast<std::size_t>(n));
    if (layouts.size() == 1) {
        for (std::size_t k = 0; k < layouts[0].indices.size(); ++k)
            result[std::size_t(layouts[0].indices[k])] = layouts[0].positions[k];
        return result;
    }
    std::vector<ComponentBounds> bounds;
    bounds.reserve(layouts.size());
    for (const auto& layout : layouts)
        bounds.push_back(componentBounds(layout, halfSizes));
    std::vector<std::size_t> order(layouts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&bounds](std::size_t a, std::size_t b) {
        return bounds[a].width * bounds[a].height > bounds[b].width * bounds[b].height;
    });
    double total = 0;
    for (const auto& b : bounds)
        total += (b.width + 40) * (b.height + 40);
    const double rowLimit = 1.15 * std::sqrt(total);
    std::vector<PillVec> slot(layouts.size());
    double x = 0, y = 0, rowHeight = 0;
    for (std::size_t c : order) {
        const ComponentBounds& b = bounds[c];
        if (x > 0 && x + b.width + 40 > rowLimit) {
            y += rowHeight;
            rowHeight = 0;
            x = 0;
        }
        slot[c] = {x + b.width / 2, y + b.height / 2};
        rowHeight = std::max(rowHeight, b.height + 40);
        x += b.width + 40;
    }
    double extentX = 0, extentY = 0;
    for (std::size_t c = 0; c < layouts.size(); ++c) {
        extentX = std::max(extentX, slot[c].x + bounds[c].width / 2);
        extentY = std::max(extentY, slot[c].y + bounds[c].height / 2);
    }
    for (std::size_t c = 0; c < layouts.size(); ++c) {
        for (std::size_t k = 0; k < layouts[c].indices.size(); ++k) {
            const PillVec& p = layouts[c].positions[k];
            result[std::size_t(layouts[c].indices[k])] = {p.x - bounds[c].center.x + slot[c].x - extentX / 2,
                                                          p.y - bounds[c].center.y + slot[c].y - extentY / 2};
        }
    }
    return result;
}

std::vector<PillVec> forceLayout(int n, const std::vector<TagEdge>& edges,
                                 const std::vector<PillVec>& halfSizes) {
    if (n <= 0)
        return {};
    if (n == 1)
        return {PillVec{}};
    const auto components = connectedComponents(n, edges);
    std::vector<PillVec> positions;
    if (components.size() == 1) {
        positions = forceLayoutSubset(components[0], edges, halfSizes);
    } else {
        std::vector<ComponentLayout> layouts;
        layouts.reserve(components.size());
        for (const auto& component : components)
            layouts.push_back({component, forceLayoutSubset(component, edges, halfSizes)});
        positions = arrangeComponents(layouts, n, halfSizes);
    }
    separateTagPillOverlaps(positions, halfSizes);
    return positions;
}

} // namespace tag_graph_positions

std::vector<double> computeTagGraphPositions(const TagGraphPositionArgs& args) {
    const int n = args.nodeCount;
    std::vector<PillVec> halfSizes(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        halfSizes[std::size_t(i)] = {args.halfWidths[std::size_t(i)], args.halfHeights[std::size_t(i)]};
    std::vector<TagEdge> edges;
    edges.reserve(args.edgeFrom.size());
    for (std::size_t k = 0; k < args.edgeFrom.size(); ++k)
        edges.push_back({args.edgeFrom[k], args.edgeTo[k], args.edgeWeights[k]});
    const auto positions = tag_graph_positions::forceLayout(n, edges, halfSizes);
    std::vector<double> flat;
    flat.reserve(positions.size() * 2);
    for (const PillVec& p : positions) {
        flat.push_back(p.x);
        flat.push_back(p.y);
    }
    return flat;
}

} // namespace velkaris
