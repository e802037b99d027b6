#include "features/mindmap/domain/tag_pill_separation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace velkaris {

namespace {
double tagPillSign(double v) {
    return v < 0 ? -1.0 : 1.0;
}

std::int64_t tagPillCellKey(std::int64_t cx, std::int64_t cy) {
    return (cx << 32) ^ (cy & 0xffffffffLL);
}
} // namespace

std::optional<PillVec> tagPillOverlapPush(PillVec halfA, PillVec halfB, double dx, double dy) {
    const double ox = halfA.x + halfB.x + tag_pill_separation::kGap - std::abs(dx);
    if (ox <= 0)
        return std::nullopt;
    const double oy = halfA.y + halfB.y + tag_pill_separation::kGap - std::abs(dy);
    if (oy <= 0)
        return std::nullopt;
    if (ox >= oy)
        return PillVec{0, oy * tagPillSign(dy)};
    return PillVec{ox * tagPillSign(dx), 0};
}

namespace tag_pill_separation {

double overlapGridCellSize(const std::vector<PillVec>& halfSizes) {
    double cell = 28;
    for (const PillVec& h : halfSizes)
        cell = std::max({cell, 2 * h.x + kGap, 2 * h.y + kGap});
    return cell;
}

bool anyTagPillOverlap(const std::vector<PillVec>& positions, const std::vector<PillVec>& halfSizes) {
    for (std::size_t i = 0; i < positions.size(); ++i)
        for (std::size_t j = i + 1; j < positions.size(); ++j)
            if (tagPillOverlapPush(halfSizes[i], halfSizes[j], positions[i].x - positions[j].x,
                                   positions[i].y - positions[j].y))
                return true;
    return false;
}

void unstickCoincidentPills(std::vector<PillVec>& positions, const std::vector<PillVec>& halfSizes) {
    const std::size_t n = positions.size();
    std::vector<bool> marked(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (marked[i])
            continue;
        std::vector<std::size_t> group{i};
        for (std::size_t j = i + 1; j < n; ++j) {
            if (marked[j])
                continue;
            if (std::hypot(positions[j].x - positions[i].x, positions[j].y - positions[i].y) < 1.0) {
                marked[j] = true;
                group.push_back(j);
            }
        }
        if (group.size() == 1)
            continue;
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

bool runTagPillSeparation(std::vector<PillVec>& positions, const std::vector<PillVec>& halfSizes) {
    const std::size_t n = positions.size();
    if (n < 2)
        return true;
    const double cell = overlapGridCellSize(halfSizes);
    std::unordered_map<std::int64_t, std::vector<std::size_t>> grid;
    auto cellOf = [cell](double v) { return std::int64_t(std::floor(v / cell)); };
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        grid.clear();
        for (std::size_t i = 0; i < n; ++i)
            grid[tagPillCellKey(cellOf(positions[i].x), cellOf(positions[i].y))].push_back(i);
        bool moved = false;
        for (std::size_t j = 0; j < n; ++j) {
            const std::int64_t cx = cellOf(positions[j].x);
            const std::int64_t cy = cellOf(positions[j].y);
            for (int a = -1; a <= 1; ++a) {
                for (int b = -1; b <= 1; ++b) {
                    auto it = grid.find(tagPillCellKey(cx + a, cy + b));
                    if (it == grid.end())
                        continue;
                    for (std::size_t c : it->second) {
                        if (c <= j)
                            continue;
                        double dx = positions[j].x - positions[c].x;
                        double dy = positions[j].y - positions[c].y;
                        if (std::abs(dx) < 0.001 && std::abs(dy) < 0.001) {
                            dx = 1 + 0.01 * double(j);
                            dy = 0.01 * double(c);
                        }
                        const auto push = tagPillOverlapPush(halfSizes[j], halfSizes[c], dx, dy);
                        if (!push)
                            continue;
                        positions[j].x += push->x / 2;
                        positions[j].y += push->y / 2;
                        positions[c].x -= push->x / 2;
                        positions[c].y -= push->y / 2;
                        moved = true;
                    }
                }
            }
        }
        if (!moved)
            return true;
    }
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
