/*
 * Groups entries by tag and age and lays the groups out as a treemap. `buildTagAgeBreakdowns`
 * gives a list sorted by falling total, which `collapseRareTagsForTreemap` relies on when it folds
 * the tail into one breakdown. `layoutTagTreemap` turns totals into areas and lets `squarify` fill
 * the rectangle strip by strip, with `worstAspect` deciding where a strip ends and `layoutStrip`
 * placing it. The remaining functions split a tile by age, choose a grid for the folded tile and
 * find the tile under a point. All of them are free of shared state.
 */
#include "features/home/domain/tag_treemap_layout.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace velkaris {

namespace tag_treemap_detail {

// Ages are counted in full stretches of 24 hours, whatever the clock changes in between.
constexpr std::int64_t kDayMicros = 86'400'000'000LL;

// Edges are passed instead of sizes, so that one tile's end and the next one's start come from the
// same value.
QRectF fromEdges(double left, double top, double right, double bottom) {
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace tag_treemap_detail

namespace ttd = tag_treemap_detail;

std::vector<TagAgeBreakdown>
TagTreemapLayout::buildTagAgeBreakdowns(const std::vector<EntryWithTags>& entries, Instant now,
                                        const QTimeZone& zone) {
    const QDate today = QDateTime::fromMSecsSinceEpoch(now.millis(), zone).date();
    // The day's first moment, as the home filter takes it: where clocks
    // skip midnight the day begins at the first time that exists.
    const Instant midnight = Instant::fromDateTime(today.startOfDay(zone));
    // Each tag's breakdown is created where the tag first appears. The first
    // pass finds the tag of every (entry, tag) pair and counts; the second
    // copies each entry once into lists sized up front, as growing a list
    // would move every entry again.
    //
    // Tags are keyed by views of the entries' own tag texts: QString's seeded
    // hash cost more than all the rest together.
    std::vector<TagAgeBreakdown> out;
    // The views point into the texts held by `entries`, which must stay unchanged while the map is
    // in use.
    std::unordered_map<std::u16string_view, size_t> indexOfTag;
    indexOfTag.reserve(1024);
    // Holds positions in `out`, not pointers, because `out` still grows during the first pass.
    std::vector<size_t> tagOfPair;
    tagOfPair.reserve(entries.size() * 3);
    for (const EntryWithTags& e : entries) {
        const Instant changed = e.entry.updatedAt;
        TagAgeBucket bucket = TagAgeBucket::today;
        // Today goes by the calendar, the rest by elapsed time. A change at 23:00 seen at 01:00 is
        // 0 days old but lies before midnight, so it counts as week. 7 days and 23 hours still
        // give 7 and week, 8 days give month, 31 give rest. A change time in the future counts as
        // today.
        if (changed < midnight) {
            const std::int64_t days = (now.micros() - changed.micros()) / ttd::kDayMicros;
            bucket = days <= 7 ? TagAgeBucket::week : days <= 30 ? TagAgeBucket::month : TagAgeBucket::rest;
        }
        for (const QString& tag : e.tags) {
            const auto [it, added] = indexOfTag.try_emplace(
                std::u16string_view(reinterpret_cast<const char16_t*>(tag.constData()), size_t(tag.size())),
                out.size());
            if (added)
                out.emplace_back().tag = tag;
            tagOfPair.push_back(it->second);
            TagAgeBreakdown& b = out[it->second];
            switch (bucket) {
            case TagAgeBucket::today:
                ++b.todayCount;
                break;
            case TagAgeBucket::week:
                ++b.weekCount;
                break;
            case TagAgeBucket::month:
                ++b.monthCount;
                break;
            case TagAgeBucket::rest:
                ++b.restCount;
                break;
            }
        }
    }
    for (TagAgeBreakdown& b : out)
        b.entries.reserve(b.total());
    // Walks the pairs in exactly the order of the first pass, so both loops must visit entries and
    // tags alike. It also has to run before the sort, which would make the stored positions point
    // at other tags.
    size_t pair = 0;
    for (const EntryWithTags& e : entries)
        for (qsizetype k = 0; k < e.tags.size(); ++k)
            out[tagOfPair[pair++]].entries.push_back(e);
    std::stable_sort(out.begin(), out.end(), [](const TagAgeBreakdown& a, const TagAgeBreakdown& b) {
        // Equal totals are ordered by tag name, so the result does not depend on the order of the
        // entries.
        if (a.total() != b.total())
            return a.total() > b.total();
        return a.tag < b.tag;
    });
    return out;
}

// The counts are summed per tag, while the entries are kept once per id. One entry carrying two
// folded tags therefore adds 2 to the total, which sets the tile's area, but appears once in the
// list.
TagAgeBreakdown TagTreemapLayout::mergeTagAgeBreakdowns(const std::vector<TagAgeBreakdown>& breakdowns,
                                                        const QString& label) {
    TagAgeBreakdown merged;
    merged.tag = label;
    merged.isOther = true;
    merged.otherTagCount = int(breakdowns.size());
    QSet<std::int64_t> seen;
    qsizetype upTo = 0;
    for (const TagAgeBreakdown& b : breakdowns)
        upTo += b.entries.size();
    seen.reserve(upTo);
    merged.entries.reserve(upTo);
    for (const TagAgeBreakdown& b : breakdowns) {
        merged.todayCount += b.todayCount;
        merged.weekCount += b.weekCount;
        merged.monthCount += b.monthCount;
        merged.restCount += b.restCount;
        for (const EntryWithTags& e : b.entries) {
            if (seen.contains(e.entry.id))
                continue;
            seen.insert(e.entry.id);
            merged.entries.push_back(e);
        }
    }
    return merged;
}

// Expects the breakdowns sorted by falling total. The total found two thirds down the list is the
// threshold, and only tags strictly above it stay, so tags with equal totals are never split. With
// 30 tags, 12 of them above 1 and the rest at 1, position 20 gives threshold 1; 12 stay, 18 are
// folded and 13 breakdowns come back.
std::vector<TagAgeBreakdown>
TagTreemapLayout::collapseRareTagsForTreemap(std::vector<TagAgeBreakdown> breakdowns, const QString& label) {
    const int n = int(breakdowns.size());
    if (n == 0)
        return breakdowns;
    const int a = 2 * n / 3;
    if (a < 1 || a >= n)
        return breakdowns;
    const int threshold = breakdowns[size_t(a)].total();
    int i = 0;
    while (i < n && breakdowns[size_t(i)].total() > threshold)
        ++i;
    // If no tag lies above the threshold, folding would leave a single tile; a tail of nine or
    // fewer is shown as it is.
    if (i == 0 || n - i <= 9)
        return breakdowns;
    // The tail is copied out before `resize` destroys it.
    std::vector<TagAgeBreakdown> rest(breakdowns.begin() + i, breakdowns.end());
    breakdowns.resize(size_t(i));
    breakdowns.push_back(mergeTagAgeBreakdowns(rest, label));
    return breakdowns;
}

// Gives the least square shape in a strip laid along the shorter side, as long side over short
// side, with 1 for a square. Areas 6 and 3 in a 6 by 3 rectangle make a strip 3 thick with lengths
// 2 and 1, so the ratios are 1.5 and 3 and the result is 3. Whatever has no extent counts as
// infinitely bad.
double TagTreemapLayout::worstAspect(const std::vector<AreaItem>& row, const QRectF& rect) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double s = std::min(rect.width(), rect.height());
    double sum = 0;
    for (const AreaItem& item : row)
        sum += item.area;
    if (s <= 0 || sum <= 0)
        return inf;
    const double thickness = sum / s;
    double worst = 0;
    for (const AreaItem& item : row) {
        const double length = item.area / thickness;
        if (length <= 0)
            return inf;
        worst = std::max(worst, std::max(thickness / length, length / thickness));
    }
    return worst;
}

// Places one strip along the shorter side and returns the space left over: a column at the left of
// a wide or square rectangle, a row at the top of a tall one. With nothing to place, the rectangle
// comes back unchanged.
QRectF TagTreemapLayout::layoutStrip(const std::vector<AreaItem>& row, const QRectF& rect,
                                     std::vector<TagTreemapTile>& tiles) {
    double total = 0;
    for (const AreaItem& item : row)
        total += item.area;
    if (total <= 0 || rect.width() <= 0 || rect.height() <= 0 || row.empty())
        return rect;
    if (rect.width() >= rect.height()) {
        const double thickness = std::clamp(total / rect.height(), 0.0, rect.width());
        double y = rect.top();
        for (size_t k = 0; k < row.size(); ++k) {
            const bool last = k + 1 == row.size();
            // The last tile is drawn to the edge, so rounding in the divisions leaves no gap.
            const double bottom = last ? rect.bottom() : y + row[k].area / thickness;
            tiles.push_back(
                {*row[k].breakdown, ttd::fromEdges(rect.left(), y, rect.left() + thickness, bottom)});
            y = bottom;
        }
        return ttd::fromEdges(rect.left() + thickness, rect.top(), rect.right(), rect.bottom());
    }
    const double thickness = std::clamp(total / rect.width(), 0.0, rect.height());
    double x = rect.left();
    for (size_t k = 0; k < row.size(); ++k) {
        const bool last = k + 1 == row.size();
        const double right = last ? rect.right() : x + row[k].area / thickness;
        tiles.push_back({*row[k].breakdown, ttd::fromEdges(x, rect.top(), right, rect.top() + thickness)});
        x = right;
    }
    return ttd::fromEdges(rect.left(), rect.top() + thickness, rect.right(), rect.bottom());
}

// Takes the items in the given order and adds to a strip as long as its worst ratio does not rise.
// In a 6 by 4 rectangle with areas 12, 6 and 6, the 12 alone has ratio 1.33 and with a 6 beside it
// 3.38, so it gets a 3 by 4 column; the other two end up as 3 by 2 tiles one above the other.
void TagTreemapLayout::squarify(std::vector<AreaItem> items, QRectF rect,
                                std::vector<TagTreemapTile>& tiles) {
    size_t next = 0;
    while (next < items.size()) {
        if (rect.width() < 0.5 || rect.height() < 0.5)
            break;
        std::vector<AreaItem> row{items[next++]};
        while (next < items.size()) {
            std::vector<AreaItem> trial = row;
            trial.push_back(items[next]);
            const double before = worstAspect(row, rect);
            const double after = worstAspect(trial, rect);
            // A row that gets worse, or cannot be compared, is complete.
            if (!(after <= before))
                break;
            row = std::move(trial);
            ++next;
        }
        rect = layoutStrip(row, rect, tiles);
    }
    // Items left when the space became too thin share one last strip, without further comparing.
    if (next < items.size()) {
        std::vector<AreaItem> rest(items.begin() + long(next), items.end());
        layoutStrip(rest, rect, tiles);
    }
}

std::vector<TagTreemapTile> TagTreemapLayout::layoutTagTreemap(const std::vector<TagAgeBreakdown>& breakdowns,
                                                               const QSizeF& size) {
    std::vector<TagTreemapTile> tiles;
    std::vector<AreaItem> items;
    long long sum = 0;
    for (const TagAgeBreakdown& b : breakdowns)
        if (b.total() > 0) {
            // The items point into `breakdowns`, while the tiles receive copies and so may outlive
            // it.
            items.push_back({&b, 0});
            sum += b.total();
        }
    if (items.empty() || size.width() <= 0 || size.height() <= 0)
        return tiles;
    // Scaled so that the areas add up to the whole surface: totals 4, 2 and 2 on 6 by 4 become 12,
    // 6 and 6.
    for (AreaItem& item : items)
        item.area = size.width() * size.height() * item.breakdown->total() / double(sum);
    squarify(std::move(items), QRectF(0, 0, size.width(), size.height()), tiles);
    // Taking 1 off every side leaves a gap of 2 between neighbours. Tiles no more than 2 wide or
    // high keep their full size, as they would otherwise vanish.
    for (TagTreemapTile& tile : tiles)
        if (tile.rect.width() > 2 && tile.rect.height() > 2)
            tile.rect.adjust(1, 1, -1, -1);
    return tiles;
}

std::vector<TagAgeSlice> TagTreemapLayout::layoutTagAgeSlices(const TagAgeBreakdown& breakdown,
                                                              const QRectF& rect) {
    std::vector<TagAgeSlice> slices;
    std::vector<TagAgeBucket> buckets;
    // Oldest first, from left to right or top to bottom. Empty buckets are left out here, so that
    // the last slice, which is stretched to the edge, is one that has entries.
    for (TagAgeBucket b : {TagAgeBucket::rest, TagAgeBucket::month, TagAgeBucket::week, TagAgeBucket::today})
        if (breakdown.count(b) > 0)
            buckets.push_back(b);
    if (buckets.empty() || rect.width() <= 0 || rect.height() <= 0)
        return slices;
    const double total = breakdown.total();
    const bool landscape = rect.width() >= rect.height();
    double at = landscape ? rect.left() : rect.top();
    for (size_t k = 0; k < buckets.size(); ++k) {
        // With 1 entry in rest and 3 in week, a tile of 200 by 100 is split into 50 and 150 of its
        // width.
        const double share = breakdown.count(buckets[k]) / total;
        const bool last = k + 1 == buckets.size();
        if (landscape) {
            const double right = last ? rect.right() : at + share * rect.width();
            slices.push_back({buckets[k], ttd::fromEdges(at, rect.top(), right, rect.bottom())});
            at = right;
        } else {
            const double bottom = last ? rect.bottom() : at + share * rect.height();
            slices.push_back({buckets[k], ttd::fromEdges(rect.left(), at, rect.right(), bottom)});
            at = bottom;
        }
    }
    return slices;
}

// Returns columns and rows for a grid of cells at least 6 wide and high, with about one cell per
// folded tag. For 12 tags on 40 by 30, at most 6 columns and 5 rows fit; 4 by 3 gives square cells
// and exactly 12 of them, the best possible score of 1.
std::pair<int, int> TagTreemapLayout::hintGridForOther(int otherTagCount, const QSizeF& size) {
    if (otherTagCount <= 1 || size.width() < 12 || size.height() < 12)
        return {1, 1};
    const int maxColumns = std::max(1, int(std::floor(size.width() / 6)));
    const int maxRows = std::max(1, int(std::floor(size.height() / 6)));
    // Multiplied as `long long`, so a large surface cannot overflow the product; the minimum fits
    // an int again.
    const int k = std::min<long long>(otherTagCount, (long long)maxColumns * maxRows);
    std::pair<int, int> best{1, 1};
    double bestScore = std::numeric_limits<double>::infinity();
    for (int c = 1; c <= maxColumns; ++c) {
        const int r0 = int(std::lround(double(k) / c));
        // The row counts next to the rounded one are tried too, as a cell more or less may give a
        // better shape.
        for (int r : {r0 - 1, r0, r0 + 1}) {
            if (r < 1 || r > maxRows)
                continue;
            const double cw = size.width() / c, ch = size.height() / r;
            if (cw < 6 || ch < 6)
                continue;
            // A square cell scores 1, and missing or spare cells add three times their share of
            // `k`. On a tie the earlier grid, with no more columns, stays.
            const double score = std::max(cw / ch, ch / cw) + 3.0 * std::abs(r * c - k) / k;
            if (score < bestScore) {
                bestScore = score;
                best = {c, r};
            }
        }
    }
    return best;
}

// Left and top edges belong to a tile, right and bottom do not, so a point on a shared edge hits
// one tile only. A point in the gap between tiles finds none.
std::optional<TagTreemapTile> TagTreemapLayout::hitTestTagTreemap(const std::vector<TagTreemapTile>& tiles,
                                                                  const QPointF& point) {
    for (const TagTreemapTile& tile : tiles)
        if (tile.rect.left() <= point.x() && point.x() < tile.rect.right() && tile.rect.top() <= point.y() &&
            point.y() < tile.rect.bottom())
            return tile;
    return std::nullopt;
}

} // namespace velkaris
