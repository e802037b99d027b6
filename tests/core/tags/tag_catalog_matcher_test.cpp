// Lemma keys and catalog matching: German plurals, umlaut folding, English
// stems, and the choice among several catalog tags sharing a key.

#include "core/tags/tag_catalog_matcher.h"
#include "core/tags/tag_lemma.h"
#include "core/tags/tag_normalizer.h"
#include "core/tags/tag_suggestion_aligner.h"

#include "tag_test_lists.h"

#include <gtest/gtest.h>

using namespace velkaris;

TEST(TagNormalizerTest, TrimsUpperCasesAndDropsEmptiesAndRepeats) {
    EXPECT_EQ(TagNormalizer::normalizeAll(L({" news", "NEWS", "", "  ", "Tech"})), L({"NEWS", "TECH"}));
    EXPECT_EQ(TagNormalizer::normalize(QString::fromUtf8("\xEF\xBB\xBF straße\t")),
              QStringLiteral("STRASSE"));
}

TEST(TagLemmaTest, KeysFor) {
    struct Case {
        const char* tag;
        QStringList keys;
    };
    const Case cases[] = {
        {"Häuser", L({"HÄUSER", "HAUSER", "HAUS"})},
        // Every matching ending contributes.
        {"häusern", L({"HÄUSERN", "HAUSERN", "HAUS", "HAUSER"})},
        {"katzen", L({"KATZEN", "KATZ", "KATZE"})},
        {"running", L({"RUNNING", "RUN"})},
        // Too short for a German stem; its English stem is itself.
        {"bus", L({"BUS"})},
        // Umlauts: no English stem.
        {"Bücher", L({"BÜCHER", "BUCHER", "BUCH"})},
        // ß is upper-cased to SS first, so the English stemmer does see it.
        {"Straße", L({"STRASSE", "STRASS"})},
        {"  ", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TagLemma::keysFor(QString::fromUtf8(c.tag)), c.keys) << c.tag;
    }
    EXPECT_EQ(TagLemma::foldUmlauts(QString::fromUtf8("ÄÖÜß")), QStringLiteral("AOUSS"));
}

TEST(TagCatalogMatcherTest, Resolve) {
    struct Case {
        QStringList catalog;
        const char* tag;
        TagResolution expected;
    };
    const Case cases[] = {
        {L({"Häuser"}), "Haus", {QString::fromUtf8("HÄUSER"), TagMatchKind::similar}},
        {L({"KATZE"}), "katzen", {QStringLiteral("KATZE"), TagMatchKind::similar}},
        {L({"RUN"}), "running", {QStringLiteral("RUN"), TagMatchKind::similar}},
        // Both share KATZ; KATZE is one edit away, KATZEN two.
        {L({"KATZEN", "KATZE"}), "Katz", {QStringLiteral("KATZE"), TagMatchKind::similar}},
        {L({"KATZE"}), " katze ", {QStringLiteral("KATZE"), TagMatchKind::exact}},
        {L({"BUSINESS"}), "bus", {QStringLiteral("BUS"), TagMatchKind::novel}},
        {L({"KATZE"}), "", {QString(), TagMatchKind::novel}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TagCatalogMatcher::fromTags(c.catalog).resolve(QString::fromUtf8(c.tag)), c.expected)
            << c.tag;
    }
}

TEST(TagCatalogMatcherTest, EqualDistanceTakesShorterThenEarlier) {
    // All of these share the key HAUS with HAUSER.
    const auto m = TagCatalogMatcher::fromTags(L({"HAUSES", "HAUSE", "HAUSEN"}));
    // From HAUSER: HAUSES 1, HAUSE 1, HAUSEN 1 -> the shortest, HAUSE.
    EXPECT_EQ(m.resolve(QStringLiteral("hauser")).tag, QStringLiteral("HAUSE"));
    const auto tie = TagCatalogMatcher::fromTags(L({"HAUSES", "HAUSEN"}));
    EXPECT_EQ(tie.resolve(QStringLiteral("hauser")).tag, QStringLiteral("HAUSES"));
}

TEST(TagCatalogMatcherTest, EditDistance) {
    EXPECT_EQ(TagCatalogMatcher::editDistance(u"", u"abc"), 3);
    EXPECT_EQ(TagCatalogMatcher::editDistance(u"abc", u""), 3);
    EXPECT_EQ(TagCatalogMatcher::editDistance(u"kitten", u"sitting"), 3);
    EXPECT_EQ(TagCatalogMatcher::editDistance(u"same", u"same"), 0);
}

TEST(TagCatalogMatcherTest, AlignAndRankPutsCatalogFormsFirst) {
    const auto m = TagCatalogMatcher::fromTags(L({"KATZE", "Häuser"}));
    EXPECT_EQ(m.alignAndRank(L({"x", "", "KATZE", "katze"})), L({"KATZE", "X"}));
    EXPECT_EQ(m.alignAndRank(L({"neu", "Haus", "katze", "häuser"})), L({"KATZE", "HÄUSER", "NEU"}));
    EXPECT_EQ(TagSuggestionAligner::alignWithCatalog({}, L({"b", " a", "B"})), L({"B", "A"}));
    EXPECT_EQ(TagSuggestionAligner::alignWithCatalog(L({"KATZE"}), L({"neu", "Katzen"})),
              L({"KATZE", "NEU"}));
}
