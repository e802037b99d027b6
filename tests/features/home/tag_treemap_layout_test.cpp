// The tag charts' arithmetic, with expected values worked out by hand from
// the rules: age buckets, order, folding of rare tags, the squarified
// treemap, age slices, the hint grid of the folded tile and hit testing.

#include "features/home/domain/tag_treemap_layout.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

// Checks the pure calculations behind the tag charts, without any widget. Entries are grouped into
// one breakdown per tag with counts by age, rare tags are merged into a single one, and the
// breakdowns are laid out as tiles that can be sliced by age or hit by a point. The tests enter
// this chain at the step they check, often with breakdowns made by hand instead of real entries.
// Current time and time zone are passed in as arguments, so the age results do not depend on the
// machine's clock or zone.
const QTimeZone kBerlin("Europe/Berlin");

// Takes Berlin wall-clock time. In June that is two hours ahead of UTC, so 15:00 becomes the
// instant 13:00 UTC.
Instant berlin(int y, int mo, int d, int h, int mi = 0, int s = 0) {
    return Instant::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), kBerlin));
}

// Without a time the entry dates from the start of 1970, which is enough for tests that do not
// look at its age.
EntryWithTags entry(std::int64_t id, QStringList tags, Instant updated = Instant::fromSeconds(0)) {
    EntryWithTags e;
    e.entry.id = id;
    e.entry.content = QStringLiteral("note %1").arg(id);
    e.entry.updatedAt = updated;
    e.tags = std::move(tags);
    return e;
}

// Puts the whole total into one age bucket and leaves the entry list empty. That is enough for
// folding and tile layout, which go by the counts.
TagAgeBreakdown withTotal(const QString& tag, int total) {
    TagAgeBreakdown b;
    b.tag = tag;
    b.restCount = total;
    return b;
}

// The index is padded to two digits, so that sorting by name agrees with the order of the list.
std::vector<TagAgeBreakdown> totals(const std::vector<int>& values) {
    std::vector<TagAgeBreakdown> out;
    for (size_t i = 0; i < values.size(); ++i)
        out.push_back(withTotal(QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')), values[i]));
    return out;
}

} // namespace

TEST(TagAgeBreakdowns, BucketsByLocalMidnightAndWholeDays) {
    const Instant now = berlin(2026, 6, 10, 15, 0);
    const std::int64_t day = 86400;
    // Today begins at local midnight and is not a span of 24 hours: 23 hours before 15:00 is 16:00
    // on the day before, which already counts as week. Before today the elapsed days decide, with
    // 7 still in week, 8 and 30 in month, and 31 in rest. A time after now counts as today.
    const struct {
        const char* name;
        Instant updated;
        TagAgeBucket bucket;
    } cases[] = {
        {"midnight today", berlin(2026, 6, 10, 0, 0), TagAgeBucket::today},
        {"later than now", now.plusSeconds(3600), TagAgeBucket::today},
        {"23 hours ago, yesterday", now.plusSeconds(-23 * 3600), TagAgeBucket::week},
        {"a second before midnight", berlin(2026, 6, 9, 23, 59, 59), TagAgeBucket::week},
        {"7 x 24 hours", now.plusSeconds(-7 * day), TagAgeBucket::week},
        {"8 x 24 hours", now.plusSeconds(-8 * day), TagAgeBucket::month},
        {"30 x 24 hours", now.plusSeconds(-30 * day), TagAgeBucket::month},
        {"31 x 24 hours", now.plusSeconds(-31 * day), TagAgeBucket::rest},
    };
    for (const auto& c : cases) {
        const auto b = TagTreemapLayout::buildTagAgeBreakdowns({entry(1, {"A"}, c.updated)}, now, kBerlin);
        // Stops the test on a wrong size, since the next lines index the first element.
        ASSERT_EQ(b.size(), 1u) << c.name;
        EXPECT_EQ(b[0].count(c.bucket), 1) << c.name;
        // Together with the check above, a total of 1 shows that no other bucket counted the entry
        // as well.
        EXPECT_EQ(b[0].total(), 1) << c.name;
    }
    EXPECT_TRUE(TagTreemapLayout::buildTagAgeBreakdowns({}, now, kBerlin).empty());
    // An entry without tags belongs to no breakdown, so the result is as empty as for no entries.
    EXPECT_TRUE(TagTreemapLayout::buildTagAgeBreakdowns({entry(1, {})}, now, kBerlin).empty());
}

TEST(TagAgeBreakdowns, ADayThatBeginsAtOneStillHasAToday) {
    // Clocks went from 00:00 to 01:00 on 4 November 2018 in São Paulo: the
    // day began at 01:00, and there was no midnight.
    const QTimeZone saoPaulo("America/Sao_Paulo");
    auto at = [&](int d, int h, int mi) {
        return Instant::fromDateTime(QDateTime(QDate(2018, 11, d), QTime(h, mi), saoPaulo));
    };
    const Instant now = at(4, 12, 0);
    // The first instant of the day, 01:00, must already be today. The evening before lies only
    // 11.5 hours back from noon, as the skipped hour does not count, yet it is a different
    // calendar day and so falls into week.
    const struct {
        const char* name;
        Instant updated;
        TagAgeBucket bucket;
    } cases[] = {
        {"the day's first minute", at(4, 1, 0), TagAgeBucket::today},
        {"this morning", at(4, 9, 30), TagAgeBucket::today},
        {"the evening before", at(3, 23, 30), TagAgeBucket::week},
    };
    for (const auto& c : cases) {
        const auto b = TagTreemapLayout::buildTagAgeBreakdowns({entry(1, {"A"}, c.updated)}, now, saoPaulo);
        ASSERT_EQ(b.size(), 1u) << c.name;
        EXPECT_EQ(b[0].count(c.bucket), 1) << c.name;
    }
}

TEST(TagAgeBreakdowns, OrderedByTotalThenName) {
    const Instant now = berlin(2026, 6, 10, 15, 0);
    // C is on three entries, A and B on one each. The tie goes by name, so A comes before B
    // although B is met first.
    const auto b = TagTreemapLayout::buildTagAgeBreakdowns(
        {entry(1, {"B", "C"}, now), entry(2, {"A", "C"}, now), entry(3, {"C"}, now)}, now, kBerlin);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].tag, "C");
    EXPECT_EQ(b[1].tag, "A");
    EXPECT_EQ(b[2].tag, "B");
    EXPECT_EQ(b[0].entries.size(), 3);

    // The label is the trimmed title, or the content if there is no title. A long text is cut to
    // 80 characters and gets an ellipsis, 81 characters in all.
    EntryWithTags titled = entry(9, {"A"});
    titled.entry.title = QStringLiteral("  Rome  ");
    EntryWithTags long_ = entry(10, {"A"});
    long_.entry.content = QString(100, QLatin1Char('x'));
    TagAgeBreakdown refs;
    // Only the entries are filled in. The refs are made from them in the same order and need no
    // counts.
    refs.entries = {titled, long_};
    const auto r = refs.toEntryRefs();
    EXPECT_EQ(r[0].label, "Rome");
    EXPECT_EQ(r[1].label, QString(80, QLatin1Char('x')) + QStringLiteral("…"));
    // A label function passed in takes precedence over the entry's own title. This is how a caller
    // can hide private text.
    EXPECT_EQ(refs.toEntryRefs([](const EntryWithTags&) { return QStringLiteral("Private entry"); })[0].label,
              "Private entry");
}

TEST(TagAgeBreakdowns, RareTagsFoldOnlyAsATailOfTen) {
    const QString other = QStringLiteral("Other");
    // a = 9, threshold 3, i = 6: eight tags would fold, so none do.
    auto fourteen = TagTreemapLayout::collapseRareTagsForTreemap(
        totals({9, 8, 7, 6, 5, 4, 3, 3, 3, 3, 3, 3, 3, 3}), other);
    EXPECT_EQ(fourteen.size(), 14u);
    // a = 10, threshold 1, i = 6: ten tags fold.
    auto sixteen = TagTreemapLayout::collapseRareTagsForTreemap(
        totals({9, 8, 7, 6, 5, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), other);
    // The first six tags stay and the ten behind them become one, which comes last: 6 + 1 = 7. Its
    // total is the sum of ten ones.
    ASSERT_EQ(sixteen.size(), 7u);
    EXPECT_TRUE(sixteen.back().isOther);
    EXPECT_EQ(sixteen.back().otherTagCount, 10);
    EXPECT_EQ(sixteen.back().tag, other);
    EXPECT_EQ(sixteen.back().total(), 10);
    // With equal totals no tag is rarer than the others, so all twenty stay separate.
    EXPECT_EQ(TagTreemapLayout::collapseRareTagsForTreemap(totals(std::vector<int>(20, 2)), other).size(),
              20u);
    // No tags give no tiles, not a lone merged one.
    EXPECT_TRUE(TagTreemapLayout::collapseRareTagsForTreemap({}, other).empty());

    // An entry of two folded tags is listed once but counted twice.
    TagAgeBreakdown a = withTotal("A", 0), b = withTotal("B", 0);
    // Entry 1 is built twice as separate objects with the same id, once for each tag. The merged
    // list holds entries 1 and 2, while the week counts are simply added: 2 + 1 = 3.
    a.entries = {entry(1, {"A", "B"}), entry(2, {"A"})};
    a.weekCount = 2;
    b.entries = {entry(1, {"A", "B"})};
    b.weekCount = 1;
    const TagAgeBreakdown merged = TagTreemapLayout::mergeTagAgeBreakdowns({a, b}, other);
    EXPECT_EQ(merged.entries.size(), 2);
    EXPECT_EQ(merged.weekCount, 3);
    EXPECT_EQ(merged.otherTagCount, 2);
}

TEST(TagTreemap, SquarifiedTilesInsetAndEdges) {
    // 300 x 200 with totals 6, 6, 4: areas 22500, 22500, 15000. The first
    // strip is a column of A alone (adding B worsens 1.78 to 2.25), then B as
    // a band at the top of the 187.5 x 200 rest, then C below it.
    const auto tiles = TagTreemapLayout::layoutTagTreemap(
        {withTotal("A", 6), withTotal("B", 6), withTotal("C", 4)}, QSizeF(300, 200));
    ASSERT_EQ(tiles.size(), 3u);
    // One unit of total is worth 60000 / 16 = 3750 of area. A takes the full height of 200 and so
    // 22500 / 200 = 112.5 of width. An inset of 1 on each side gives 1 to 111.5 and 1 to 199.
    EXPECT_EQ(tiles[0].rect, QRectF(QPointF(1, 1), QPointF(111.5, 199)));
    // In the remaining 187.5 x 200 the band runs along the shorter side: B is 22500 / 187.5 = 120
    // high and C gets the other 80. After the insets, neighbouring tiles are 2 apart.
    EXPECT_EQ(tiles[1].rect, QRectF(QPointF(113.5, 1), QPointF(299, 119)));
    EXPECT_EQ(tiles[2].rect, QRectF(QPointF(113.5, 121), QPointF(299, 199)));

    EXPECT_TRUE(TagTreemapLayout::layoutTagTreemap({withTotal("A", 1)}, QSizeF(0, 100)).empty());
    EXPECT_TRUE(TagTreemapLayout::layoutTagTreemap({withTotal("A", 1)}, QSizeF(100, 0)).empty());
    // A total of zero would leave nothing to divide the area by, so there are no tiles, just as
    // for an area without width or height.
    EXPECT_TRUE(TagTreemapLayout::layoutTagTreemap({withTotal("A", 0)}, QSizeF(100, 100)).empty());
    // Only tiles wider and taller than 2 are inset.
    EXPECT_EQ(TagTreemapLayout::layoutTagTreemap({withTotal("A", 1)}, QSizeF(2, 10))[0].rect,
              QRectF(0, 0, 2, 10));
    // At a width of 2.5 the inset still leaves 0.5, whereas at exactly 2 it would leave nothing.
    EXPECT_EQ(TagTreemapLayout::layoutTagTreemap({withTotal("A", 1)}, QSizeF(2.5, 10))[0].rect,
              QRectF(QPointF(1, 1), QPointF(1.5, 9)));

    // A point on the shared edge belongs to the next tile.
    const std::vector<TagTreemapTile> two{{withTotal("A", 1), QRectF(0, 0, 10, 10)},
                                          {withTotal("B", 1), QRectF(10, 0, 10, 10)}};
    EXPECT_EQ(TagTreemapLayout::hitTestTagTreemap(two, QPointF(10, 5))->breakdown.tag, "B");
    EXPECT_EQ(TagTreemapLayout::hitTestTagTreemap(two, QPointF(0, 0))->breakdown.tag, "A");
    // The right and bottom edges lie outside a tile, the left and top ones inside.
    // QRectF::contains would count all four as inside, so it does not give this rule by itself.
    EXPECT_FALSE(TagTreemapLayout::hitTestTagTreemap(two, QPointF(20, 5)));
    EXPECT_FALSE(TagTreemapLayout::hitTestTagTreemap(two, QPointF(5, 10)));
}

TEST(TagTreemap, AgeSlicesAndHintGrid) {
    TagAgeBreakdown b;
    b.restCount = 1;
    b.weekCount = 2;
    b.todayCount = 1;
    // Slices run from the oldest to the newest, and the empty month bucket gets none. Four entries
    // share a width of 100, so they are 25, 50 and 25 wide.
    const auto across = TagTreemapLayout::layoutTagAgeSlices(b, QRectF(0, 0, 100, 20));
    ASSERT_EQ(across.size(), 3u);
    EXPECT_EQ(across[0].bucket, TagAgeBucket::rest);
    EXPECT_EQ(across[0].rect, QRectF(0, 0, 25, 20));
    EXPECT_EQ(across[1].rect, QRectF(25, 0, 50, 20));
    EXPECT_EQ(across[2].bucket, TagAgeBucket::today);
    EXPECT_EQ(across[2].rect, QRectF(75, 0, 25, 20));
    // A rectangle taller than it is wide is cut from top to bottom in the same order: rest from 10
    // to 35, week to 85 and today to 110.
    const auto down = TagTreemapLayout::layoutTagAgeSlices(b, QRectF(10, 10, 20, 100));
    EXPECT_EQ(down[0].rect, QRectF(10, 10, 20, 25));
    EXPECT_EQ(down[2].rect, QRectF(10, 85, 20, 25));
    EXPECT_TRUE(TagTreemapLayout::layoutTagAgeSlices(TagAgeBreakdown{}, QRectF(0, 0, 10, 10)).empty());

    const struct {
        int count;
        QSizeF size;
        // Columns first, then rows.
        std::pair<int, int> grid;
    } grids[] = {
        {1, {60, 30}, {1, 1}}, {10, {60, 30}, {5, 2}}, // ten cells of 12 x 15
        {2, {12, 12}, {1, 2}},                         // the later equal score of (2, 1) does not replace it
        {5, {11, 40}, {1, 1}},                         // narrower than 12
        {0, {60, 60}, {1, 1}},
    };
    // The message names the count and size, because the cases have no names of their own.
    for (const auto& g : grids)
        EXPECT_EQ(TagTreemapLayout::hintGridForOther(g.count, g.size), g.grid)
            << g.count << " in " << g.size.width() << "x" << g.size.height();
}
