/*
 * Pins down the rules that shape mindboard cards: which way a card may grow, what its preview
 * lines say, how many cards grow, and which card is put forward on a given day. The helpers build
 * cards that sit exactly on the thresholds, so a limit moved by one fails a case. Sizing changes
 * the vector in place, while the daily suggestion returns a new list, which lets the tests reuse
 * the same input for several days.
 */
#include "features/topics/domain/mindboard_card_rules.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

QStringList labels(int shortCount, int longCount) {
    QStringList list;
    for (int i = 0; i < shortCount; ++i)
        list.append(QStringLiteral("short %1").arg(i));
    // 34 characters is the shortest length that counts as long.
    for (int i = 0; i < longCount; ++i)
        list.append(QString(34, QLatin1Char('x')));
    return list;
}

// The name repeats the uid, and the spans keep their defaults unless a test sets them afterwards.
MindboardCard card(QString uid, double relevance, int entryCount, MindboardCardKind kind,
                   bool starred = false) {
    MindboardCard c;
    c.topic.uid = uid;
    c.topic.name = uid;
    c.topic.starred = starred;
    c.relevance = relevance;
    c.entryCount = entryCount;
    c.kind = kind;
    return c;
}

// Preview entries whose labels make the card choose `tall`.
MindboardCard deepCard(QString uid, double relevance) {
    // Twelve entries and eight usable labels are the least that give `tall`: eleven entries or
    // seven labels give `none` in the expansion cases.
    MindboardCard c = card(uid, relevance, 12, MindboardCardKind::active);
    for (int i = 0; i < 8; ++i) {
        EntryWithTags e;
        e.entry.content = QStringLiteral("  line %1\nsecond line").arg(i);
        c.previewEntries.push_back(e);
    }
    return c;
}

QStringList uids(const std::vector<MindboardCard>& cards) {
    QStringList list;
    for (const auto& c : cards)
        list.append(c.topic.uid);
    return list;
}

// Noon keeps the date well away from midnight, where the day changes.
Instant utcDay(int y, int m, int d) {
    return Instant::fromDateTime(QDateTime(QDate(y, m, d), QTime(12, 0), Qt::UTC));
}

} // namespace

// `tall` needs enough entries and enough non-blank labels, `wide` needs at least two long labels.
// With 24 entries and eight labels both qualify: two long labels still give `tall`, but four bring
// the comparison level, and a tie goes to `wide`.
TEST(MindboardCardRules, ExpansionChoice) {
    // A 34-code-point label of non-BMP characters is 68 UTF-16 units; 33 of
    // them are still short.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const struct {
        const char* name;
        int entryCount;
        QStringList labels;
        MindboardCardExpansion expected;
    } cases[] = {
        {"deep only", 12, labels(8, 0), MindboardCardExpansion::tall},
        {"many long only", 5, labels(0, 2), MindboardCardExpansion::wide},
        {"both, 1 < 2", 24, labels(6, 2), MindboardCardExpansion::tall},
        {"both, 2 >= 2", 24, labels(4, 4), MindboardCardExpansion::wide},
        {"11 entries are not deep", 11, labels(8, 0), MindboardCardExpansion::none},
        {"blank labels do not count", 12,
         labels(7, 0) << "   "
                      << "",
         MindboardCardExpansion::none},
        {"33 code points are short",
         5,
         {emoji.repeated(33), emoji.repeated(33)},
         MindboardCardExpansion::none},
        {"34 code points are long",
         5,
         {emoji.repeated(34), emoji.repeated(34)},
         MindboardCardExpansion::wide},
        {"one long label", 5, labels(3, 1), MindboardCardExpansion::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseMindboardCardExpansion(c.entryCount, c.labels), c.expected) << c.name;
}

TEST(MindboardCardRules, PreviewLabelPrefersTitleThenFirstLine) {
    EntryWithTags e;
    e.entry.title = QStringLiteral("  Title ");
    e.entry.content = QStringLiteral("body");
    EXPECT_EQ(_mindboardPreviewLabel(e), "Title");
    e.entry.title = QStringLiteral("   ");
    e.entry.content = QStringLiteral(" first \nsecond");
    EXPECT_EQ(_mindboardPreviewLabel(e), "first");
    // An absent title falls through to the content just as a blank one does.
    e.entry.title.reset();
    // The first line is taken even when it is empty; the search does not go on to "second".
    e.entry.content = QStringLiteral("\nsecond");
    EXPECT_EQ(_mindboardPreviewLabel(e), "");
    // Backslash escapes in the content are removed from the label.
    e.entry.content = QStringLiteral("Call back at 10\\.30\\!");
    EXPECT_EQ(_mindboardPreviewLabel(e), "Call back at 10.30!");
}

TEST(MindboardCardRules, SizingAllowanceAndEligibility) {
    // Seven cards allow one to grow, eight allow two. The count includes the card at 11.9, which
    // misses the limit of 12.0 but still adds to the total.
    for (const int count : {7, 8}) {
        std::vector<MindboardCard> cards;
        cards.push_back(deepCard("low", 11.9)); // not eligible
        for (int i = 1; i < count; ++i)
            cards.push_back(deepCard(QStringLiteral("c%1").arg(i), 12.0));
        _applyExceptionalCardSizing(cards);
        EXPECT_EQ(cards[0].rowSpan, 1);
        int grown = 0;
        for (const auto& c : cards)
            grown += c.rowSpan == 2 && c.columnSpan == 1 ? 1 : 0;
        EXPECT_EQ(grown, count >= 8 ? 2 : 1) << count;
        // All the eligible cards tie at 12.0, so the earliest one grows first.
        EXPECT_EQ(cards[1].rowSpan, 2);
        // Sizing leaves the order of the cards alone.
        EXPECT_EQ(cards[0].topic.uid, "low");
    }
    // A starred card qualifies through its bonus; a card choosing `none` uses
    // no allowance.
    std::vector<MindboardCard> cards{card("plain", 50, 1, MindboardCardKind::active), deepCard("deep", 0)};
    // With relevance 0 the card is far below 12, so only the star can make it eligible. Two cards
    // allow a single grown one, which the more relevant plain card must not use up.
    cards[1].topic.starred = true;
    _applyExceptionalCardSizing(cards);
    EXPECT_EQ(cards[0].rowSpan * cards[0].columnSpan, 1);
    EXPECT_EQ(cards[1].rowSpan, 2);
}

TEST(MindboardCardRules, DailySuggestion) {
    // 59 days of 2026 come before 1 March (31 + 28), which makes the day key 2026059. The
    // remainder is 4 for five candidates, 0 for seven and 1 for two.
    const Instant march1 = utcDay(2026, 3, 1); // (2026 × 1000 + 59) is odd
    // Five and seven candidates on 1 March 2026: index 4 (most relevant) and 0.
    for (const auto& [count, expected] : std::vector<std::pair<int, QString>>{{5, "r4"}, {7, "r0"}}) {
        // Filled from the highest relevance down, so that taking index 4 straight from the input
        // would give r0 and fail.
        std::vector<MindboardCard> cards;
        for (int i = count - 1; i >= 0; --i)
            cards.push_back(card(QStringLiteral("r%1").arg(i), i, 3, MindboardCardKind::recommended));
        EXPECT_EQ(ensureRotatingMindboardSuggestion(cards, march1).front().topic.uid, expected) << count;
    }

    // Two candidates alternate with the parity of the day key.
    const std::vector<MindboardCard> two{card("more", 5, 2, MindboardCardKind::recommended),
                                         card("less", 1, 2, MindboardCardKind::recommended)};
    // The key is now 2026060, an even number, so index 0 picks the less relevant card and moves it
    // to the front.
    EXPECT_EQ(uids(ensureRotatingMindboardSuggestion(two, utcDay(2026, 3, 2))),
              (QStringList{"less", "more"}));
    EXPECT_EQ(uids(ensureRotatingMindboardSuggestion(two, march1)), (QStringList{"more", "less"}));
    // The day changes at midnight UTC, not local midnight.
    EXPECT_EQ(ensureRotatingMindboardSuggestion(
                  two, Instant::fromDateTime(QDateTime(QDate(2026, 3, 1), QTime(23, 59), Qt::UTC)))
                  .front()
                  .topic.uid,
              "more");

    // One card, and lists without candidates, come back unchanged.
    const std::vector<MindboardCard> one{card("a", 1, 2, MindboardCardKind::active)};
    EXPECT_EQ(ensureRotatingMindboardSuggestion(one, march1), one);
    // Neither card can be suggested: one is starred and both have no entries.
    const std::vector<MindboardCard> none{card("s", 1000, 0, MindboardCardKind::pinned, true),
                                          card("e", 1, 0, MindboardCardKind::recommended)};
    EXPECT_EQ(ensureRotatingMindboardSuggestion(none, march1), none);

    // Without recommended candidates an active card is relabelled at 1 × 1
    // and goes behind a starred first card.
    auto active = card("act", 3, 4, MindboardCardKind::active);
    // Widened first, so that the reset to one column can be seen in the result.
    active.columnSpan = 2;
    // "other" is recommended but has no entries, so it is no candidate and the active card is used
    // instead.
    const std::vector<MindboardCard> mixed{card("star", 1000, 0, MindboardCardKind::pinned, true),
                                           card("other", 1, 0, MindboardCardKind::recommended), active};
    const auto result = ensureRotatingMindboardSuggestion(mixed, march1);
    EXPECT_EQ(uids(result), (QStringList{"star", "act", "other"}));
    EXPECT_EQ(result[1].kind, MindboardCardKind::recommended);
    EXPECT_EQ(result[1].columnSpan, 1);

    // An already recommended suggestion keeps its spans.
    auto wide = card("wide", 2, 4, MindboardCardKind::recommended);
    // As the only candidate it is chosen whatever the day, and with no starred card in front it
    // moves to first place.
    wide.columnSpan = 2;
    const auto kept =
        ensureRotatingMindboardSuggestion({card("x", 1, 0, MindboardCardKind::active), wide}, march1);
    EXPECT_EQ(uids(kept), (QStringList{"wide", "x"}));
    EXPECT_EQ(kept[0].columnSpan, 2);
}
