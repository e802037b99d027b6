#pragma once

// The arithmetic under the tag charts: breakdowns of the entries by tag and
// age, folding the rare tags, a squarified treemap of the tags, the age
// slices of a tile, the hint grid of the folded tile, and the tile under a
// point. Synchronous and without state.

#include "features/home/domain/tag_age_breakdown.h"
#include "shared/utils/instant.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTimeZone>

#include <optional>
#include <utility>
#include <vector>

namespace velkaris {

struct TagTreemapTile {
    TagAgeBreakdown breakdown;
    QRectF rect;
};

struct TagAgeSlice {
    TagAgeBucket bucket;
    QRectF rect;
};

class TagTreemapLayout {
public:
    // Tags in order of first appearance, counted by age relative to `now`,
    // then ordered by total (largest first) and name.
    static std::vector<TagAgeBreakdown> buildTagAgeBreakdowns(const std::vector<EntryWithTags>& entries,
                                                              Instant now, const QTimeZone& zone);
    static TagAgeBreakdown mergeTagAgeBreakdowns(const std::vector<TagAgeBreakdown>& breakdowns,
                                                 const QString& label);
    // Folds the tail of tags as rare as the one at two thirds of the list,
    // when that tail has at least 10 tags.
    static std::vector<TagAgeBreakdown> collapseRareTagsForTreemap(std::vector<TagAgeBreakdown> breakdowns,
                                                                   const QString& label);
    static std::vector<TagTreemapTile> layoutTagTreemap(const std::vector<TagAgeBreakdown>& breakdowns,
                                                        const QSizeF& size);
    static std::vector<TagAgeSlice> layoutTagAgeSlices(const TagAgeBreakdown& breakdown, const QRectF& rect);
    // (columns, rows) of roughly square cells of at least 6 x 6.
    static std::pair<int, int> hintGridForOther(int otherTagCount, const QSizeF& size);
    static std::optional<TagTreemapTile> hitTestTagTreemap(const std::vector<TagTreemapTile>& tiles,
                                                           const QPointF& point);

    // Rows are tried many times over; items point at their breakdowns so a
    // trial copies no entry lists.
    struct AreaItem {
        const TagAgeBreakdown* breakdown = nullptr;
        double area = 0;
    };
    static double worstAspect(const std::vector<AreaItem>& row, const QRectF& rect);
    // Places the row along the shorter side; returns what is left.
    static QRectF layoutStrip(const std::vector<AreaItem>& row, const QRectF& rect,
                              std::vector<TagTreemapTile>& tiles);
    static void squarify(std::vector<AreaItem> items, QRectF rect, std::vector<TagTreemapTile>& tiles);
};

} // namespace velkaris
