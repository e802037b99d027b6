/*
 * Checks how a list of tagged entries becomes a graph: tags are trimmed and counted once per
 * entry, nodes are ordered by count and then name, and every two tags on one entry make or
 * strengthen an edge. Small lists worked out by hand pin down each rule, including colours, entry
 * labels and neighbours. A long random list is then compared with a plain walk written in the
 * test, which must give the same nodes, entries and edges in the same order.
 */
#include "features/mindmap/domain/tag_graph_builder.h"
#include "mindmap_fixture.h"

#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>
#include <random>

namespace velkaris {
namespace {

using test::taggedEntry;

TEST(TagGraphBuilder, EntriesWithoutUsableTagsMakeNoGraph) {
    EXPECT_TRUE(TagGraphBuilder::build({}, 8).isEmpty());
    // Entries are present, but their tags are missing, blank or null, so they lead to the same
    // empty graph as no entries at all.
    const TagGraphData g =
        TagGraphBuilder::build({taggedEntry(1, {}), taggedEntry(2, {QStringLiteral("  "), QString()})}, 8);
    EXPECT_TRUE(g.nodes.isEmpty());
    EXPECT_TRUE(g.edges.isEmpty());
}

// The three spellings differ only by blanks, so trimming has to come before duplicates are
// dropped. Otherwise A would count three times or be linked to itself.
TEST(TagGraphBuilder, RepeatedTagCountsOnceAndSingleTagAddsNoEdge) {
    const TagGraphData g = TagGraphBuilder::build(
        {taggedEntry(1, {QStringLiteral(" A"), QStringLiteral("A "), QStringLiteral("A")})}, 8);
    ASSERT_EQ(g.nodes.size(), 1);
    EXPECT_EQ(g.nodes[0].name, QStringLiteral("A"));
    EXPECT_EQ(g.nodes[0].count(), 1);
    EXPECT_TRUE(g.edges.isEmpty());
}

TEST(TagGraphBuilder, NodeOrderByCountThenNameAndEdgesOrientedByName) {
    // B on three entries, A on one shared with B.
    const TagGraphData g =
        TagGraphBuilder::build({taggedEntry(1, {QStringLiteral("B"), QStringLiteral("A")}),
                                taggedEntry(2, {QStringLiteral("B")}), taggedEntry(3, {QStringLiteral("B")})},
                               8);
    ASSERT_EQ(g.nodes.size(), 2);
    EXPECT_EQ(g.nodes[0].name, QStringLiteral("B"));
    EXPECT_EQ(g.nodes[1].name, QStringLiteral("A"));
    ASSERT_EQ(g.edges.size(), 1);
    // From node 1 to node 0 with weight 1: the edge runs from A to B by name, although B comes
    // first among the nodes for its higher count.
    EXPECT_EQ(g.edges[0], (TagEdge{1, 0, 1}));
    // Entries keep the input order and share one reference per entry.
    EXPECT_EQ(g.nodes[0].entries[0].entryId, 1);
    EXPECT_EQ(g.nodes[0].entries[2].entryId, 3);

    // Both tags are on one entry, so the name decides, against the order in the list.
    const TagGraphData tie = TagGraphBuilder::build(
        {taggedEntry(1, {QStringLiteral("BETA")}), taggedEntry(2, {QStringLiteral("ALPHA")})}, 8);
    EXPECT_EQ(tie.nodes[0].name, QStringLiteral("ALPHA"));
}

// The first entry alone yields XY, XZ and YZ in that order. The second lists Z before X and still
// has to add to XZ, not start a ZX; with the third its weight is 3.
TEST(TagGraphBuilder, EdgeWeightsCountSharedEntriesInFirstSeenOrder) {
    const TagGraphData g = TagGraphBuilder::build(
        {taggedEntry(1, {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")}),
         taggedEntry(2, {QStringLiteral("Z"), QStringLiteral("X")}),
         taggedEntry(3, {QStringLiteral("X"), QStringLiteral("Z")})},
        8);
    ASSERT_EQ(g.edges.size(), 3);
    auto name = [&g](int i) { return g.nodes[i].name; };
    EXPECT_EQ(name(g.edges[0].from) + name(g.edges[0].to), QStringLiteral("XY"));
    EXPECT_EQ(name(g.edges[1].from) + name(g.edges[1].to), QStringLiteral("XZ"));
    EXPECT_EQ(g.edges[1].weight, 3);
    EXPECT_EQ(name(g.edges[2].from) + name(g.edges[2].to), QStringLiteral("YZ"));
}

// Nine tags with one entry each are ordered by name, T0 to T8, so with eight colours T8 gets index
// 0 again.
TEST(TagGraphBuilder, ColourIndicesWrapAtThePaletteSize) {
    std::vector<EntryWithTags> entries;
    for (int i = 0; i < 9; ++i)
        entries.push_back(taggedEntry(i, {QStringLiteral("T%1").arg(i)}));
    const TagGraphData g = TagGraphBuilder::build(entries, 8);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(g.nodes[i].colorIndex, i % 8);
    // The lookup wraps at both ends: -1 is the last of the eight colours and 8 the first.
    EXPECT_EQ(graphPaletteColor(-1).rgba(), graphPalette[7]);
    EXPECT_EQ(graphPaletteColor(8).rgba(), graphPalette[0]);
}

struct LabelCase {
    const char* name;
    // Null means no title. A title of blanks is a separate case that must be treated the same.
    std::optional<QString> title;
    QString content;
    QString expected;
};

class TagGraphLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(TagGraphLabel, Label) {
    const LabelCase& c = GetParam();
    EXPECT_EQ(TagGraphBuilder::label(taggedEntry(1, {QStringLiteral("T")}, c.content, c.title)), c.expected);
}

// A label is the title or, if that is missing or blank, the trimmed content. Text of 80 characters
// stays whole, while 81 are cut to 80 and an ellipsis. The names become part of the test names, so
// GoogleTest allows only letters, digits and underscores in them.
INSTANTIATE_TEST_SUITE_P(Cases, TagGraphLabel,
                         ::testing::Values(LabelCase{"blankTitle", QStringLiteral("   "),
                                                     QStringLiteral("  hello  "), QStringLiteral("hello")},
                                           LabelCase{"noTitle", std::nullopt, QString(), QString()},
                                           LabelCase{"content81", std::nullopt, QString(81, QChar(u'x')),
                                                     QString(80, QChar(u'x')) + QChar(0x2026)},
                                           LabelCase{"title80", QString(80, QChar(u't')),
                                                     QStringLiteral("body"), QString(80, QChar(u't'))}),
                         [](const auto& info) { return std::string(info.param.name); });

// A long list is tallied in runs side by side; the graph must be the one a
// single walk over the entries gives: tags by count then name, each with its
// entries in list order, pairs as first met and oriented by name.
TEST(TagGraphBuilder, ALongListGivesTheGraphOfOneWalk) {
    // The fixed seed repeats the same list on each run with one standard library. Another may draw
    // other numbers, which does no harm, as the expected graph is worked out from the list itself.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> tagCount(0, 6), tag(0, 299), odd(0, 9);
    std::vector<EntryWithTags> entries;
    for (int i = 0; i < 6000; ++i) {
        QStringList tags;
        for (int k = tagCount(rng); k > 0; --k) {
            const int t = std::min(tag(rng), tag(rng)); // the low numbers more often
            // About one tag in ten is padded with blanks and must fall together with its plain
            // form.
            tags.push_back(odd(rng) == 0 ? QStringLiteral(" T%1 ").arg(t) : QStringLiteral("T%1").arg(t));
        }
        if (odd(rng) == 0)
            tags.push_back(QString());
        entries.push_back(taggedEntry(i + 1, tags, QStringLiteral("note %1").arg(i)));
    }
    // The walk, by name.
    QHash<QString, QList<qint64>> byTag;
    QStringList pairOrder;
    QHash<QString, int> pairCount;
    for (const EntryWithTags& e : entries) {
        // Uses the builder's own helper, so trimming and duplicates are not checked independently
        // here; the short tests above do that.
        const QStringList tags = TagGraphBuilder::uniqueTags(e.tags);
        for (const QString& t : tags)
            byTag[t].push_back(e.entry.id);
        for (qsizetype i = 0; i < tags.size(); ++i)
            for (qsizetype j = i + 1; j < tags.size(); ++j) {
                // The smaller name goes first in string order: T7 and T12 give T12>T7, because 1
                // sorts before 7.
                const QString key = std::min(tags[i], tags[j]) + QChar(u'>') + std::max(tags[i], tags[j]);
                // A missing key starts at 0, so the pair is noted only when it is first met, while
                // the count grows every time.
                if (pairCount[key]++ == 0)
                    pairOrder.push_back(key);
            }
    }
    QStringList names = byTag.keys();
    // The hash gives its keys in no fixed order. Names are unique, so count and then name leave no
    // ties, and the result is fixed.
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        return byTag[a].size() != byTag[b].size() ? byTag[a].size() > byTag[b].size() : a < b;
    });

    const TagGraphData g = TagGraphBuilder::build(entries, 8);
    // Asserted before the loop, which uses one index for both lists.
    ASSERT_EQ(g.nodes.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        ASSERT_EQ(g.nodes[i].name, names[i]) << i;
        QList<qint64> ids;
        for (const TagEntryRef& ref : g.nodes[i].entries)
            ids.push_back(ref.entryId);
        // Compares the order as well as the members: runs joined in the wrong order would fail
        // here.
        ASSERT_EQ(ids, byTag[names[i]]) << names[i].toStdString();
        EXPECT_EQ(g.nodes[i].colorIndex, int(i % 8));
    }
    ASSERT_EQ(g.edges.size(), pairOrder.size());
    for (qsizetype k = 0; k < pairOrder.size(); ++k) {
        const TagEdge& e = g.edges[k];
        // Checks direction and position together, since the key names the smaller tag first and k
        // is the place where the pair was first met.
        ASSERT_EQ(g.nodes[e.from].name + QChar(u'>') + g.nodes[e.to].name, pairOrder[k]) << k;
        ASSERT_EQ(e.weight, pairCount[pairOrder[k]]) << k;
    }
}

TEST(TagGraphData, ConnectedNames) {
    const TagGraphData g = TagGraphBuilder::build(
        {taggedEntry(1, {QStringLiteral("A"), QStringLiteral("B")}),
         taggedEntry(2, {QStringLiteral("A"), QStringLiteral("C")}),
         taggedEntry(3, {QStringLiteral("B"), QStringLiteral("C")}), taggedEntry(4, {QStringLiteral("D")}),
         taggedEntry(5, {QStringLiteral("C"), QStringLiteral("E")})},
        8);
    // The tag itself is included along with its direct neighbours. E hangs on C only, two steps
    // from A, and is left out.
    EXPECT_EQ(g.connectedNames(QStringLiteral("A")), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(g.connectedNames(QStringLiteral("D")), (QStringList{"D"}));
    // A name that is not in the graph gives just itself, like a tag without links.
    EXPECT_EQ(g.connectedNames(QStringLiteral("NOPE")), (QStringList{"NOPE"}));
}

} // namespace
} // namespace velkaris
