#pragma once

// Keeping pills apart: the push that separates two overlapping pills and the
// passes that remove every overlap after a force layout. Two pills overlap
// when their half-size rectangles come closer than a further 20 px gap on
// both axes. Pure; runs on the layout worker.

#include <optional>
#include <vector>

namespace velkaris {

struct PillVec {
    double x = 0;
    double y = 0;
    bool operator==(const PillVec&) const = default;
};

// (dx, dy) is A's centre minus B's; adding the push to A separates them.
// The push runs along the axis that needs the smaller move; a tie moves
// vertically.
std::optional<PillVec> tagPillOverlapPush(PillVec halfA, PillVec halfB, double dx, double dy);

// Moves `positions` in place until no pair overlaps; true when none does at
// the end.
bool separateTagPillOverlaps(std::vector<PillVec>& positions, const std::vector<PillVec>& halfSizes);

namespace tag_pill_separation {
inline constexpr double kGap = 20;
inline constexpr int kMaxPasses = 120;
// The golden angle in radians, spreading coincident pills without a pattern.
inline constexpr double kGoldenAngle = 2.399963229728653;

void unstickCoincidentPills(std::vector<PillVec>& positions, const std::vector<PillVec>& halfSizes);
bool runTagPillSeparation(std::vector<PillVec>& positions, const std::vector<PillVec>& halfSizes);
double overlapGridCellSize(const std::vector<PillVec>& halfSizes);
bool anyTagPillOverlap(const std::vector<PillVec>& positions, const std::vector<PillVec>& halfSizes);
// Whether a pass looks at a cell's pills four at a time where the processor
// can (the default); tests turn it off to check that both land on the same
// bits.
void useWideRuns(bool wide);
} // namespace tag_pill_separation

} // namespace velkaris
