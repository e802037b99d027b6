#include "features/mindmap/data/tag_graph_layout_engine.h"
#include "features/mindmap/domain/tag_graph_builder.h"
#include "features/mindmap/domain/tag_graph_positions.h"
#include "features/mindmap/domain/tag_pill_metrics.h"
#include "mindmap_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace velkaris {
namespace {
using test::syncWait;

using test::taggedEntry;

struct PushCase {
    const char* name;
    double dx, dy;
    std::optional<PillVec> expected;
};

class TagPillPush : public ::testing::TestWithParam<PushCase> {};

TEST_P(TagPillPush, AlongTheSmallerOverlap) {
    const PushCase& c = GetParam();
    EXPECT_EQ(tagPillOverlapPush({50, 20}, {50, 20}, c.dx, c.dy), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TagPillPush,
                         ::testing::Values(PushCase{"hundredApart", -100, 0, PillVec{-20, 0}},
                                           PushCase{"levelButClear", 120, 0, std::nullopt},
                                           PushCase{"tieGoesDown", 60, 0, PillVec{0, 60}},
                                           PushCase{"equalOverlapsVertical", 100 - 40, 20, PillVec{0, 40}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TagPillSeparation, CoincidentPillsAreSpreadFirst) {
    std::vector<PillVec> pos{{0, 0}, {0, 0}};
    const std::vector<PillVec> half{{30, 10}, {30, 10}};
    tag_pill_separation::unstickCoincidentPills(pos, half);
    const double step = 2 * 30 + 20;
    EXPECT_DOUBLE_EQ(pos[0].x, step);
    EXPECT_DOUBLE_EQ(pos[0].y, 0);
    EXPECT_NEAR(pos[1].x, std::sqrt(2.0) * step * std::cos(tag_pill_separation::kGoldenAngle), 1e-9);
    EXPECT_NEAR(pos[1].y, std::sqrt(2.0) * step * std::sin(tag_pill_separation::kGoldenAngle), 1e-9);
}

TEST(TagPillSeparation, ClumpEndsWithoutOverlap) {
    std::mt19937 rng(7);
    // Scattered over a fifth of the area, with clashes, as after a force
    // layout.
    std::uniform_real_distribution<double> spot(-500, 500), size(15, 80);
    std::vector<PillVec> pos, half;
    for (int i = 0; i < 40; ++i) {
        pos.push_back({spot(rng), spot(rng)});
        half.push_back({size(rng), 14});
    }
    pos[5] = pos[6]; // two on one spot
    EXPECT_TRUE(separateTagPillOverlaps(pos, half));
    EXPECT_FALSE(tag_pill_separation::anyTagPillOverlap(pos, half));
    std::vector<PillVec> one{{0, 0}};
    EXPECT_TRUE(tag_pill_separation::runTagPillSeparation(one, {{10, 10}}));
}

TEST(TagGraphPositions, IterationsFallWithComponentSize) {
    EXPECT_EQ(tag_graph_positions::forceIterations(24), 180);
    EXPECT_EQ(tag_graph_positions::forceIterations(25), 110);
    EXPECT_EQ(tag_graph_positions::forceIterations(60), 110);
    EXPECT_EQ(tag_graph_positions::forceIterations(120), 70);
    EXPECT_EQ(tag_graph_positions::forceIterations(121), 48);
}

TEST(TagGraphPositions, ComponentsOrderedByLowestIndexAndPackedInShelves) {
    const auto groups = tag_graph_positions::connectedComponents(5, {{3, 1, 1}, {4, 2, 1}});
    EXPECT_EQ(groups, (std::vector<std::vector<int>>{{0}, {1, 3}, {2, 4}}));

    // Two 100 x 40 components: 140 + 140 exceeds 1.15 * sqrt(2 * 140 * 80).
    const std::vector<PillVec> half{{50, 20}, {50, 20}};
    const std::vector<tag_graph_positions::ComponentLayout> layouts{{{0}, {{0, 0}}}, {{1}, {{0, 0}}}};
    const auto placed = tag_graph_positions::arrangeComponents(layouts, 2, half);
    EXPECT_DOUBLE_EQ(placed[0].x, placed[1].x);
    EXPECT_DOUBLE_EQ(placed[1].y - placed[0].y, 80);
}

TEST(TagGraphLayoutEngine, SingleTagNeedsNoWorker) {
    const TagGraphData g = TagGraphBuilder::build({taggedEntry(1, {QStringLiteral("WORK")})}, 8);
    const TagGraphLaidOut out = syncWait(TagGraphLayoutEngine::layout(g));
    ASSERT_EQ(out.nodes.size(), 1);
    const QSizeF h = out.nodes[0].halfSize;
    EXPECT_DOUBLE_EQ(out.nodes[0].fontSize, 14);
    EXPECT_DOUBLE_EQ(out.nodes[0].center.x(), 48 + h.width());
    EXPECT_DOUBLE_EQ(out.nodes[0].center.y(), 48 + h.height());
    EXPECT_DOUBLE_EQ(out.size.width(), 2 * h.width() + 96);
    EXPECT_EQ(out.nodes[0].color.rgba(), graphPalette[0]);
    EXPECT_TRUE(syncWait(TagGraphLayoutEngine::layout({})).size.isNull());
}

TEST(TagGraphLayoutEngine, FontSizesAndEdgeStylesFollowCountsAndWeights) {
    std::vector<EntryWithTags> entries;
    int id = 0;
    for (int i = 0; i < 9; ++i)
        entries.push_back(taggedEntry(++id, {QStringLiteral("BIG"), QStringLiteral("MID")}));
    entries.push_back(taggedEntry(++id, {QStringLiteral("BIG"), QStringLiteral("RARE")}));
    const TagGraphData g = TagGraphBuilder::build(entries, 8);
    const TagGraphLaidOut out = syncWait(TagGraphLayoutEngine::layout(g));
    EXPECT_DOUBLE_EQ(out.nodes.first().fontSize, 25);
    EXPECT_DOUBLE_EQ(out.nodes.last().fontSize, 13);
    ASSERT_EQ(out.edges.size(), 2);
    EXPECT_NEAR(out.edges[0].color.alphaF(), 0.75, 0.01);
    EXPECT_DOUBLE_EQ(out.edges[0].width, 4.5);
    EXPECT_NEAR(out.edges[1].color.alphaF(), 0.3, 0.01);
    EXPECT_DOUBLE_EQ(out.edges[1].width, 1.3);
    // The drawing starts 48 px from the top left and no pills overlap.
    double minX = 1e9, minY = 1e9;
    for (const auto& p : out.nodes) {
        minX = std::min(minX, p.rect().left());
        minY = std::min(minY, p.rect().top());
    }
    EXPECT_NEAR(minX, 48, 1e-6);
    EXPECT_NEAR(minY, 48, 1e-6);
    for (int i = 0; i < out.nodes.size(); ++i)
        for (int j = i + 1; j < out.nodes.size(); ++j)
            EXPECT_FALSE(out.nodes[i].rect().intersects(out.nodes[j].rect()));
}

TEST(TagGraphLayoutEngine, ALayoutAgainMeasuresOnlyThePillsTheLastOneDidNotHave) {
    // More pills than the measurement cache holds: the first ones measured
    // are pushed out of it by the later ones.
    std::vector<EntryWithTags> entries;
    for (int i = 0; i < tag_pill_metrics::kCacheLimit + 100; ++i)
        entries.push_back(taggedEntry(i + 1, {QStringLiteral("SEEN%1").arg(i)}));
    const TagGraphLaidOut first = syncWait(TagGraphLayoutEngine::layout(TagGraphBuilder::build(entries, 8)));
    const QString firstMeasured = first.nodes.first().node.name;
    ASSERT_FALSE(tag_pill_metrics::isCached(1, firstMeasured, 14));

    entries.push_back(taggedEntry(9999, {QStringLiteral("UNSEEN")}));
    const TagGraphLaidOut again = syncWait(TagGraphLayoutEngine::layout(TagGraphBuilder::build(entries, 8)));
    EXPECT_TRUE(tag_pill_metrics::isCached(1, QStringLiteral("UNSEEN"), 14));
    EXPECT_FALSE(tag_pill_metrics::isCached(1, firstMeasured, 14)) << "measured again";
    ASSERT_EQ(again.nodes.size(), first.nodes.size() + 1);
    for (const TagGraphNodePlacement& p : again.nodes)
        EXPECT_EQ(p.halfSize, TagPillMetrics::of(p.node.count(), p.node.name, p.fontSize).halfSize()) << p.node.name.toStdString();
}

TEST(TagGraphLayoutEngine, ARunNoLongerWantedStopsAtItsNextYield) {
    std::vector<EntryWithTags> entries;
    for (int i = 0; i < 3 * TagGraphLayoutEngine::kMeasureSlice; ++i)
        entries.push_back(taggedEntry(i + 1, {QStringLiteral("REPLACED%1").arg(i)}));
    const TagGraphData g = TagGraphBuilder::build(entries, 8);
    auto wanted = std::make_shared<bool>(true);
    // The first slice is measured before the run yields.
    QCoro::Task<TagGraphLaidOut> run = TagGraphLayoutEngine::layout(g, wanted);
    *wanted = false;
    EXPECT_TRUE(syncWait(std::move(run)).nodes.isEmpty());
    EXPECT_FALSE(tag_pill_metrics::isCached(1, g.nodes.last().name, 14));
}

TEST(TagPillMetrics, LongNamesAreCutAndMeasuresCached) {
    const QString longName(200, QChar(u'W'));
    const QSizeF half = measureTagPillHalfSize(3, longName, 25);
    EXPECT_LE(half.width(), 89.0 + 1e-9);
    EXPECT_TRUE(TagPillMetrics::of(3, longName, 25).label.linesCut());
    EXPECT_TRUE(tag_pill_metrics::isCached(3, longName, 25.001));
    EXPECT_FALSE(tag_pill_metrics::isCached(3, longName, 25.01));
    // Fill past the limit: the oldest key goes first.
    measureTagPillHalfSize(1, QStringLiteral("FIRST"), 14);
    for (int i = 0; i < tag_pill_metrics::kCacheLimit; ++i)
        measureTagPillHalfSize(1, QStringLiteral("K%1").arg(i), 14);
    EXPECT_EQ(tag_pill_metrics::cachedCount(), tag_pill_metrics::kCacheLimit);
    EXPECT_FALSE(tag_pill_metrics::isCached(1, QStringLiteral("FIRST"), 14));
    EXPECT_TRUE(tag_pill_metrics::isCached(1, QStringLiteral("K511"), 14));
}

// A name that a smaller letter size fits into the widest pill is set
// smaller, not cut: only names too long even then end in "…".
TEST(TagPillMetrics, NamesThatFitSmallerAreShrunkNotCut) {
    for (const char* tag : {"STORAGE", "FILESYSTEM"}) {
        const QString name = QString::fromLatin1(tag);
        const TagPillMetrics m = TagPillMetrics::of(3, name, 20);
        EXPECT_FALSE(m.label.linesCut()) << name.toStdString();
        EXPECT_EQ(m.label.shownText(), name);
        EXPECT_LE(m.box.width(), TagPillMetrics::kMaxWidth + 1e-9);
    }
}

// Words are never split across lines: "FILESYSTEM" is not "FILESYSTE" over "M".
TEST(CanvasText, LinesBreakBetweenWordsOnly) {
    CanvasTextStyle style;
    style.pixelSize = 14;
    style.maxLines = 3;
    style.maxWidth = CanvasText(QStringLiteral("FILESYSTE"), style).width();
    const CanvasText label(QStringLiteral("FILESYSTEM TOOLS"), style);
    const QStringList lines = label.shownText().split(QChar(u'\n'));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().endsWith(QChar(0x2026))) << lines.first().toStdString();
    for (const QString& line : lines) EXPECT_FALSE(line.startsWith(QStringLiteral("TEM"))) << line.toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("TOOLS"));
}

TEST(CanvasText, FractionalSizesKeepTheirWidth) {
    CanvasTextStyle a;
    a.pixelSize = 13.6;
    CanvasTextStyle b = a;
    b.pixelSize = 14.4;
    const QString text = QStringLiteral("MEASURED TEXT");
    // Both would be drawn at 14 px by a plain font; here they differ.
    EXPECT_LT(CanvasText(text, a).width(), CanvasText(text, b).width() - 0.5);
    CanvasTextStyle wrap;
    wrap.pixelSize = 14;
    wrap.maxWidth = 60;
    wrap.maxLines = 2;
    const CanvasText cut(QStringLiteral("one two three four five six seven"), wrap);
    EXPECT_EQ(cut.lineCount(), 2);
    EXPECT_TRUE(cut.linesCut());
    EXPECT_TRUE(cut.shownText().endsWith(QChar(0x2026)));
    EXPECT_LE(cut.width(), 60.0 + 1e-6);
}

} // namespace
} // namespace velkaris
