/*
 * Pins how tag texts are normalised, how reserved tags are recognised inside a tag list, and how a
 * trash time is kept as a trashedAt= line among other lines of a text. The last cases turn such a
 * time into the days left before purging. The time tests share the fixed instant kNow, so their
 * expected texts and day counts are exact.
 */
#include "core/tags/tag_utils.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

const Instant kNow = Instant::fromMicros(1709647629120000); // 2024-03-05T14:07:09.120Z

TEST(TagUtils, NormalisesJoinsAndParses) {
    EXPECT_EQ(TagUtils::normalizeAll({" news", "NEWS", "", "  ", "Tech"}), (QStringList{"NEWS", "TECH"}));
    EXPECT_EQ(TagUtils::normalize(QStringLiteral(" straße ")), QStringLiteral("STRASSE"));
    EXPECT_EQ(TagUtils::parseCommaSeparated("a, b,,A"), (QStringList{"A", "B"}));
    EXPECT_EQ(TagUtils::join({}), QString());
    // Repeats are found after upper-casing, and the first-seen order stays: b, a, B gives B, A,
    // not a sorted list.
    EXPECT_EQ(TagUtils::join({"b", "a", "B"}), QStringLiteral("B, A"));
}

TEST(ReservedTags, MembershipUpperCasesButDoesNotTrim) {
    EXPECT_FALSE(TrashTag::isTrashed({" trash"}));
    EXPECT_TRUE(TrashTag::isTrashed({"Trash"}));
    EXPECT_TRUE(PrivateTag::isPrivate({"privat"}));
    EXPECT_TRUE(PrivateTag::isPrivate({"PRIVATE"}));
    EXPECT_TRUE(SystemTags::isSystemEntry({"x", "system_topics_sync"}));
    // One character short and one character too many: the whole tag has to match, not a prefix.
    EXPECT_FALSE(SystemTags::isSystemEntry({"system_topics_syn", "system_topics_sync_"}));
    // Full upper-casing, not ASCII alone: a long s and a dotless i upper-case
    // to S and I.
    EXPECT_TRUE(TrashTag::isTrashed({"x", QStringLiteral(u"tra\u017Fh")}));
    EXPECT_TRUE(PrivateTag::isPrivate({QStringLiteral(u"pr\u0131vat")}));
    EXPECT_FALSE(TrashTag::isTrashed({"tras", "trashes", QStringLiteral(u"tr\u00E4sh")}));
    // Letters beyond ASCII after a start that already differs or runs past.
    EXPECT_FALSE(TrashTag::isTrashed({QStringLiteral(u"trash\u017F"), QStringLiteral(u"x\u017Fh")}));
    EXPECT_FALSE(PrivateTag::isPrivate({QStringLiteral(u"\u0131"), QStringLiteral(u"privat\u0435")}));
    EXPECT_EQ(DraftTag::withDraft({"A", "draft", "B"}), (QStringList{"A", "B", "DRAFT"}));
    // Only the draft tag goes; the other tags keep their spaces and case.
    EXPECT_EQ(DraftTag::withoutDraft({" a", "Draft", "b "}), (QStringList{" a", "b "}));
    EXPECT_EQ(SpecialTopicTags::excludeSpecial({"Todo", "NEWS", "geburtstag", "PRIVAT", "X"}),
              (QStringList{"NEWS", "X"}));
}

TEST(TrashTag, StampsReadsAndClearsTheTrashTimeLine) {
    EXPECT_EQ(TrashTag::stampTrashedAt("", kNow), QStringLiteral("trashedAt=2024-03-05T14:07:09.120Z"));
    // The old stamp is replaced, not kept beside the new one, and the new line goes first.
    EXPECT_EQ(TrashTag::stampTrashedAt("a\ntrashedAt=2020-01-01T00:00:00.000Z\nb", kNow),
              QStringLiteral("trashedAt=2024-03-05T14:07:09.120Z\na\nb"));
    EXPECT_EQ(TrashTag::clearTrashedAt("trashedAt=2020-01-01T00:00:00.000Z"), QString());
    EXPECT_EQ(TrashTag::trashedAt("a\n   trashedAt=2024-03-05T14:07:09.120Z   \nb"), kNow);
    // The first trashedAt line decides, even when a readable one follows it.
    EXPECT_EQ(TrashTag::trashedAt("trashedAt=garbage\ntrashedAt=2024-03-05T14:07:09.120Z"), std::nullopt);
    EXPECT_EQ(TrashTag::trashedAt("x=1"), std::nullopt);
    // 15:07:09.120005 at +01:00 is 14:07:09.120005 UTC, five microseconds after kNow.
    EXPECT_EQ(TrashTag::trashedAt("trashedAt=2024-03-05T15:07:09.120005+01:00"), kNow.plusMicros(5));
    EXPECT_EQ(TrashTag::effectiveTrashedAt("", kNow), kNow);
}

struct PurgeCase {
    std::int64_t agoMinutes;
    int daysLeft;
};
class DaysUntilPurge : public ::testing::TestWithParam<PurgeCase> {};

TEST_P(DaysUntilPurge, CountsWholeElapsedDays) {
    const Instant trashed = kNow.plusMicros(-GetParam().agoMinutes * 60'000'000LL);
    EXPECT_EQ(TrashTag::daysUntilPurge(trashed, kNow), GetParam().daysLeft);
}

// Thirty minus the whole days elapsed, kept within 0 to 30: 29 days 23 hours count as 29 and leave
// 1, 45 days leave 0, and a trash time one day ahead still gives 30.
INSTANTIATE_TEST_SUITE_P(Cases, DaysUntilPurge,
                         ::testing::Values(PurgeCase{0, 30}, PurgeCase{23 * 60 + 59, 30}, PurgeCase{24 * 60, 29},
                                           PurgeCase{(29 * 24 + 23) * 60, 1}, PurgeCase{30 * 24 * 60, 0},
                                           PurgeCase{45 * 24 * 60, 0}, PurgeCase{-24 * 60, 30}));

} // namespace
