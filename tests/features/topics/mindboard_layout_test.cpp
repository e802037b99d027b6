// Board planning and packing, the card's preview list, and the recency
// wording: the layout rules of the mind board without a database.

#include "features/topics/domain/topic_board_planner.h"
#include "features/topics/domain/topic_recency.h"
#include "features/topics/presentation/topic_card.h"
#include "features/topics/presentation/topic_merge_dialog.h"
#include "features/topics/presentation/topic_recency_labels.h"

#include <gtest/gtest.h>

#include <QTranslator>

using namespace velkaris;

namespace {

// The uid doubles as the name and, in capitals, as the tag, so one short word identifies a card in
// the expected results. The column span comes before the row span here, the reverse of the order
// that placements() prints.
MindboardCard card(const QString& uid, int columnSpan = 1, int rowSpan = 1) {
    MindboardCard c;
    c.topic.uid = uid;
    c.topic.name = uid;
    c.tags = {uid.toUpper()};
    c.columnSpan = columnSpan;
    c.rowSpan = rowSpan;
    return c;
}

// The uids count up from t0 in card order, so a test can tell from a uid where the overflow
// begins.
std::vector<MindboardCard> cards(int n) {
    std::vector<MindboardCard> out;
    for (int i = 0; i < n; ++i)
        out.push_back(card(QStringLiteral("t%1").arg(i)));
    return out;
}

// Writes each placement as uid@row,column:rowSpan x columnSpan, counted from 0. For example
// a@0,0:1x2 is card a in the top left corner, one row high and two columns wide. The order of the
// list is kept, so a comparison also checks the order of packing.
QString placements(const std::vector<CardPlacement>& ps) {
    QStringList out;
    for (const auto& p : ps)
        out << QStringLiteral("%1@%2,%3:%4x%5")
                   .arg(p.card.topic.uid)
                   .arg(p.row)
                   .arg(p.column)
                   .arg(p.rowSpan)
                   .arg(p.columnSpan);
    return out.join(QLatin1Char(' '));
}

EntryWithTags entry(std::optional<QString> title, QString content, QStringList tags = {}) {
    EntryWithTags e;
    e.entry.title = std::move(title);
    e.entry.content = std::move(content);
    e.tags = std::move(tags);
    return e;
}

} // namespace

// _planTopicBoard takes the height before the width. The width alone switches the columns: 719
// still gives 2, 720 gives 4.
TEST(MindboardPlanning, ColumnsAndRowLimits) {
    EXPECT_EQ(_planTopicBoard(cards(3), 600, 719).columns, 2);
    EXPECT_EQ(_planTopicBoard(cards(3), 600, 720).columns, 4);
    // Rows stand 10 apart, so n rows need n * 145 + (n - 1) * 10 when the least cell height is
    // 145. Adding one gap to the height turns this into a plain division by 155. At 600 that is
    // 610 / 155 = 3.9, so 3 rows; at 610 it is 620 / 155 = 4 exactly, and the fourth row fits.
    const struct {
        bool wide;
        double cellWidth, height;
        int rows;
    } rows[] = {
        {false, 195, 100000, 4},                       // narrow boards stop at 4 rows
        {true, 100, 100000, 6},                        // wide ones at 6
        {false, 195, 0, 1},                            // no height still plans one row
        {true, 200, -20, 1},     {false, 195, 600, 3}, // (600 + 10) / 155 = 3.9: the least cell height is 145
        {false, 195, 610, 4},    {true, 200, 600, 3},  // least cell 190: 610 / 200 = 3.05
        {true, 0, 310, 2},                             // no cell width: 145 high cells
    };
    for (const auto& r : rows)
        EXPECT_EQ(mindboardMaxRowsForHeight(r.wide, r.cellWidth, r.height), r.rows)
            << r.wide << " " << r.cellWidth << " " << r.height;
}

// A board 400 wide has two columns with one gap: (400 - 10) / 2 = 195. A height of 600 allows
// three rows, so six of the ten cards are placed and four go to the overflow.
TEST(MindboardPlanning, NarrowExampleWithAndWithoutTheAllTopicsBand) {
    const auto ten = cards(10);
    const TopicBoardPlan plan = _planTopicBoard(ten, 600, 400);
    EXPECT_DOUBLE_EQ(plan.cellWidth, 195);
    EXPECT_EQ(plan.placements.size(), 6u);
    ASSERT_EQ(plan.overflow.size(), 4u);
    EXPECT_EQ(plan.overflow.front().topic.uid, "t6"); // card order kept
    // The rows share the full height after two gaps of 10: 580 / 3 = 193.33, well above the least
    // height of 145.
    EXPECT_DOUBLE_EQ(plan.cellHeight, (600.0 - 20) / 3);

    // The caller takes the band off the height before planning. 178.67 * 3 + 20 = 556, so the band
    // uses 44 of the 600, and (556 + 10) / 155 = 3.65 still allows three rows.
    const TopicBoardPlan banded = _planTopicBoard(ten, 600 - TopicBoardPlanner::kAllTopicsBand, 400);
    EXPECT_EQ(banded.placements.size(), 6u);
    EXPECT_NEAR(banded.cellHeight, 178.67, 0.01);
}

// Four cards fill the single row of a wide board, and each cell is (1000 - 30) / 4 = 242.5 wide.
// One row could take the whole height of 2000, but a wide cell stops at 1.25 times its width,
// about 303. The narrow board has no such cap, so its single row is 2000 high.
TEST(MindboardPlanning, WideCellsAreCappedNarrowOnesAreNot) {
    const TopicBoardPlan wide = _planTopicBoard(cards(4), 2000, 1000);
    EXPECT_DOUBLE_EQ(wide.cellWidth, 242.5);
    EXPECT_DOUBLE_EQ(wide.cellHeight, 1.25 * 242.5);
    const TopicBoardPlan narrow = _planTopicBoard(cards(2), 2000, 400);
    EXPECT_DOUBLE_EQ(narrow.cellHeight, 2000);
}

// Cards are taken in order and put into the first free place, row by row. A card whose spans do
// not fit is tried again as a single cell before the packing gives up.
TEST(MindboardPacking, ShapesFallbacksAndTheEnd) {
    // In "tall falls back", a, b and c take three of the four cells. Card d wants two rows, but
    // just the cell at row 1, column 1 is free, so it shrinks to 1x1. In "full" the packing ends
    // at c, and d is left out with it.
    const struct {
        const char* name;
        std::vector<MindboardCard> cards;
        int columns, rows;
        const char* expected;
    } cases[] = {
        // Three cards on a narrow board plan two rows; a wide first card
        // leaves room for exactly two small ones.
        {"wide first", {card("a", 2, 1), card("b"), card("c")}, 2, 2, "a@0,0:1x2 b@1,0:1x1 c@1,1:1x1"},
        // A tall card that no longer fits takes one cell in the first free place.
        {"tall falls back",
         {card("a"), card("b"), card("c"), card("d", 1, 2)},
         2,
         2,
         "a@0,0:1x1 b@0,1:1x1 c@1,0:1x1 d@1,1:1x1"},
        {"tall fits", {card("a", 1, 2), card("b"), card("c")}, 2, 2, "a@0,0:2x1 b@0,1:1x1 c@1,1:1x1"},
        // Spans larger than the grid are clamped to it.
        {"clamped", {card("a", 6, 6)}, 2, 1, "a@0,0:1x2"},
        // The first card that fits nowhere ends the packing.
        {"full", {card("a"), card("b"), card("c"), card("d")}, 2, 1, "a@0,0:1x1 b@0,1:1x1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placements(_packCardGrid(c.cards, c.columns, c.rows)), QString::fromLatin1(c.expected))
            << c.name;

    // The same three cards through the planner: their spans cover 2 + 1 + 1 = 4 cells, which is
    // exactly the 2 by 2 grid, so nothing overflows. Counting cells here would hide an error in
    // the row count less well than a larger board.
    const TopicBoardPlan plan = _planTopicBoard({card("a", 2, 1), card("b"), card("c")}, 400, 400);
    EXPECT_EQ(plan.placements.size(), 3u);
    EXPECT_TRUE(plan.overflow.empty());
}

// A preview row is 16.5 high. The row count is the height divided by that, at least 1 for any
// positive height tried here and at most 24, and each row shows one entry.
TEST(MindboardCardPreview, RowsCutFadeAndLabels) {
    MindboardCard c = card("t");
    c.previewEntries = {entry(QStringLiteral(" Rome "), "x"), entry(std::nullopt, "First line\nsecond"),
                        entry(QStringLiteral("  "), "\nafter an empty line")};
    c.entryCount = 3;
    // The list is cut when it has fewer rows than previews or when the card counts more entries
    // than it previews. A height of 10 is less than one row and still shows one label, while a
    // height of 0 shows none and is not marked as cut.
    const struct {
        double height;
        int entryCount;
        int lines;
        bool cut;
        int shown;
    } cases[] = {
        {40, 3, 2, true, 2},        // 40 / 16.5 = 2 rows, 3 previews
        {5 * 16.5, 3, 5, false, 3}, // room for 5, all 3 shown, nothing cut
        {5 * 16.5, 7, 5, true, 3},  // 4 more entries than previews (private ones): fades
        {30 * 16.5, 3, 24, false, 3}, {10, 3, 1, true, 1}, {0, 3, 0, false, 0},
    };
    for (const auto& k : cases) {
        c.entryCount = k.entryCount;
        const auto layout = TopicCard::previewLayout(c, k.height);
        EXPECT_EQ(layout.lines, k.lines) << k.height;
        EXPECT_EQ(layout.cut, k.cut) << k.height << " " << k.entryCount;
        EXPECT_EQ(layout.labels.size(), k.shown) << k.height;
    }
    // The title wins after trimming; without one the first line of the content is used. The third
    // entry has a blank title and an empty first line, so it gets the ellipsis: the text on its
    // second line is not looked for.
    EXPECT_EQ(TopicCard::previewLayout(c, 100).labels,
              (QStringList{"Rome", "First line", QStringLiteral("…")}));
    // Two entries but no previews, as when both are private. Although the count is higher than the
    // number of previews, nothing is marked as cut, because there is no label to fade.
    MindboardCard none = card("n");
    none.entryCount = 2;
    const auto empty = TopicCard::previewLayout(none, 100);
    EXPECT_TRUE(empty.labels.isEmpty()); // the card shows "—"
    EXPECT_FALSE(empty.cut);

    // The fade covers min(0.55 h, 57.75) at the bottom.
    EXPECT_NEAR(TopicCard::fadeStart(33), 0.45, 1e-12);
    // 0.55 * 165 = 90.75 is more than the cap, so the fade covers 57.75, which is three and a half
    // rows of 16.5. At 33 the share is the smaller value, 18.15, and the fade starts at 0.45.
    EXPECT_DOUBLE_EQ(TopicCard::fadeStart(165), (165 - 57.75) / 165);
}

TEST(TopicRecencyWording, ResolveAndCalendarDays) {
    const Instant t = Instant::fromSeconds(1'780'000'000);
    EXPECT_FALSE(TopicRecency::resolve(std::nullopt, std::nullopt));
    EXPECT_EQ(TopicRecency::resolve(t, std::nullopt)->kind, TopicRecencyKind::edited);
    EXPECT_EQ(TopicRecency::resolve(std::nullopt, t)->kind, TopicRecencyKind::viewed);
    // Edited today, viewed yesterday: the edit. The same instant: the view.
    EXPECT_EQ(TopicRecency::resolve(t, t.plusSeconds(-86400))->kind, TopicRecencyKind::edited);
    EXPECT_EQ(TopicRecency::resolve(t, t)->kind, TopicRecencyKind::viewed);

    const QTimeZone berlin("Europe/Berlin");
    // The parsed text has no zone and would count as the machine's local time. Its date and time
    // are therefore put together again in the Berlin zone, so that the cases mean the same instant
    // on every machine.
    auto at = [&](const char* local) {
        return Instant::fromDateTime(
            QDateTime(QDateTime::fromString(QString::fromLatin1(local), Qt::ISODate).date(),
                      QDateTime::fromString(QString::fromLatin1(local), Qt::ISODate).time(), berlin));
    };
    // Dates are counted, not spans of 24 hours. From 23:50 to 00:10 are 20 minutes and yet
    // "yesterday", while 00:01 to 23:59 stays "today". From 24 October 23:30 to 26 October 00:15
    // just 25 hours and 45 minutes pass, which a division by 24 hours would call one day.
    const struct {
        TopicRecencyKind kind;
        const char* then;
        const char* now;
        const char* text;
    } cases[] = {
        {TopicRecencyKind::viewed, "2026-06-10T23:50:00", "2026-06-11T00:10:00", "Viewed yesterday"},
        {TopicRecencyKind::viewed, "2026-06-11T00:01:00", "2026-06-11T23:59:00", "Viewed today"},
        {TopicRecencyKind::edited, "2026-06-12T09:00:00", "2026-06-11T10:00:00", "Edited today"}, // future
        {TopicRecencyKind::edited, "2026-06-01T09:00:00", "2026-06-11T08:00:00", "Edited 10 days ago"},
        // The day of the spring change has 23 hours: yesterday stays yesterday.
        {TopicRecencyKind::viewed, "2026-03-29T10:00:00", "2026-03-30T10:00:00", "Viewed yesterday"},
        {TopicRecencyKind::viewed, "2026-03-28T23:30:00", "2026-03-29T00:30:00", "Viewed yesterday"},
        // The autumn day has 25 hours: two dates apart is two days.
        {TopicRecencyKind::edited, "2026-10-24T23:30:00", "2026-10-26T00:15:00", "Edited 2 days ago"},
        {TopicRecencyKind::edited, "2026-10-25T00:10:00", "2026-10-25T23:50:00", "Edited today"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TopicRecencyLabels::format({c.kind, at(c.then)}, at(c.now), berlin),
                  QString::fromLatin1(c.text))
            << c.then << " " << c.now;
    // 5000 days back reads as 3650.
    EXPECT_EQ(
        TopicRecencyLabels::format({TopicRecencyKind::viewed, t.plusSeconds(-5000LL * 86400)}, t, berlin),
        "Viewed 3650 days ago");
}

TEST(TopicRecencyWording, CountsAndMergeQuestionInBothLanguages) {
    EXPECT_EQ(TopicRecencyLabels::entryCount(0), "No entries");
    EXPECT_EQ(TopicRecencyLabels::entryCount(1), "1 entry");
    EXPECT_EQ(TopicRecencyLabels::entryCount(12), "12 entries");
    // The topic s is in the list of uids but not in the list of names. The question is about the
    // others, so one other topic is named directly and several are counted, with their names in
    // brackets.
    const TopicMergeSuggestion one{"s", {"a", "s"}, {"Rome"}};
    const TopicMergeSuggestion several{"s", {"a", "b", "s"}, {"Italy", "Rome"}};
    EXPECT_EQ(TopicMergeDialog::question(one), "\"Rome\" shares tags with this topic. Merge them into one?");
    EXPECT_EQ(TopicMergeDialog::question(several),
              "2 other topics share tags with this one (Italy, Rome). Merge them into one?");

    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/i18n/topics_de.qm")));
    // The texts are looked up when the functions are called, so the same two suggestions give
    // German sentences from here on.
    QCoreApplication::installTranslator(&german);
    EXPECT_EQ(TopicRecencyLabels::entryCount(12), "12 Einträge");
    EXPECT_EQ(TopicMergeDialog::question(one),
              QStringLiteral("„Rome“ teilt Tags mit diesem Thema. Zusammenführen?"));
    EXPECT_EQ(TopicMergeDialog::question(several),
              "2 andere Themen teilen Tags mit diesem (Italy, Rome). Zusammenführen?");
    const Instant now = Instant::fromSeconds(1'780'000'000);
    EXPECT_EQ(TopicRecencyLabels::format({TopicRecencyKind::viewed, now.plusSeconds(-3 * 86400)}, now,
                                         QTimeZone::utc()),
              "Vor 3 Tagen angesehen");
    // The translator applies to the whole application, so it is taken out again for the tests that
    // expect the English texts.
    QCoreApplication::removeTranslator(&german);
}
