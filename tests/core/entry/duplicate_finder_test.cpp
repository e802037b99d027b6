// Duplicate groups: one pass per kind (uuid, fingerprint, creation second),
// each entry in one group at most, groups listed by kind then size.

#include "core/entry/duplicate_finder.h"
#include "core/entry/duplicate_merge_planner.h"
#include "core/entry/entry_identity.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

// A whole second, so its millisecond value ends in 000; the group id checked in
// SameCreationSecondSkipsEntriesAlreadyGrouped is built from it.
const Instant kFinderTime = Instant::fromSeconds(1709647629);

// Rows built without a time all share one creation second. A test that wants no match on creation
// time must therefore pass different times. The title is fixed too, so rows differ in fingerprint
// through content, creation second or tags.
DuplicateSearchRow row(std::int64_t id, const char* uuid, const QString& content, Instant createdAt = kFinderTime,
                       QStringList tags = {}) {
    DuplicateSearchRow r;
    r.id = id;
    // nullptr leaves the uuid unset while "" assigns an empty one, so tests can tell the two cases
    // apart.
    if (uuid)
        r.uuid = QString::fromLatin1(uuid);
    r.title = QStringLiteral("title");
    r.content = content;
    r.createdAt = createdAt;
    r.updatedAt = createdAt;
    r.tags = std::move(tags);
    return r;
}

// Keeps the order of the group's entries, so comparing with Ids checks the order as well as the
// membership.
std::vector<std::int64_t> ids(const DuplicateCandidateGroup& g) {
    std::vector<std::int64_t> out;
    for (const auto& p : g.entries)
        out.push_back(p.id);
    return out;
}

using Ids = std::vector<std::int64_t>;

} // namespace

TEST(DuplicateFinderTest, SameUuidWinsOverSameFingerprint) {
    // Entries 1 and 2 agree in uuid, text and creation second and would fit all three kinds. The
    // uuid pass takes them first, and the one expected group shows that the later passes do not
    // report them again. Entry 3 differs in all three.
    const auto groups = DuplicateFinder::findGroups({row(1, "u-1", QStringLiteral("same")),
                                                     row(2, "u-1", QStringLiteral("same")),
                                                     row(3, "u-3", QStringLiteral("x"), kFinderTime.plusSeconds(5))});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].kind, DuplicateMatchKind::sameUuid);
    EXPECT_EQ(groups[0].id, QStringLiteral("sameUuid_u-1"));
    EXPECT_EQ(ids(groups[0]), (Ids{1, 2}));
}

TEST(DuplicateFinderTest, SameFingerprintIgnoresTagCaseAndOrder) {
    // The tags of entries 1 and 2 differ in case, order and a leading space, and must still give
    // one fingerprint.
    const auto groups = DuplicateFinder::findGroups(
        {row(1, "a", QStringLiteral("text"), kFinderTime, {QStringLiteral("news"), QStringLiteral("Tech")}),
         row(2, "b", QStringLiteral("text"), kFinderTime, {QStringLiteral("TECH"), QStringLiteral(" News")}),
         row(3, "c", QStringLiteral("text"), kFinderTime.plusSeconds(1),
             {QStringLiteral("news"), QStringLiteral("tech")})});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].kind, DuplicateMatchKind::sameFingerprint);
    // Computed separately from upper-case tags, which ties the group id to
    // EntryIdentity::fingerprint: the id is the kind's name, an underscore and the shared key.
    const QString fp =
        EntryIdentity::fingerprint(QStringLiteral("text"), QStringLiteral("title"), QString(), QString(), kFinderTime,
                                   {QStringLiteral("NEWS"), QStringLiteral("TECH")}, std::nullopt, QString());
    EXPECT_EQ(groups[0].id, QStringLiteral("sameFingerprint_") + fp);
    EXPECT_EQ(ids(groups[0]), (Ids{1, 2})); // entry 3 differs in its creation second
}

TEST(DuplicateFinderTest, SameCreationSecondSkipsEntriesAlreadyGrouped) {
    // Three texts and three unlike uuids (set, unset, empty) leave the creation second as the sole
    // thing in common.
    auto three = std::vector<DuplicateSearchRow>{row(1, "a", QStringLiteral("one")),
                                                 row(2, nullptr, QStringLiteral("two")),
                                                 row(3, "", QStringLiteral("three"))};
    auto groups = DuplicateFinder::findGroups(three);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].kind, DuplicateMatchKind::sameCreatedAt);
    // The key is in milliseconds: 1709647629 s * 1000.
    EXPECT_EQ(groups[0].id, QStringLiteral("sameCreatedAt_1709647629000"));
    EXPECT_EQ(ids(groups[0]), (Ids{1, 2, 3}));

    // Two of them share a uuid: one is left for the creation pass, no group.
    three[2].uuid = QStringLiteral("a");
    groups = DuplicateFinder::findGroups(three);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].kind, DuplicateMatchKind::sameUuid);
    // Entry 2 still shares its creation second with both, but a single remaining entry makes no
    // group.
    EXPECT_EQ(ids(groups[0]), (Ids{1, 3}));
}

TEST(DuplicateFinderTest, MissingOrEmptyUuidNeverGroupsByUuid) {
    // Were a missing or empty uuid used as a key, 1 and 2 or 3 and 4 would form a group. Different
    // texts and seconds keep the other two passes from matching, so any group here would come from
    // the uuid pass.
    const auto groups = DuplicateFinder::findGroups({row(1, nullptr, QStringLiteral("a")),
                                                     row(2, nullptr, QStringLiteral("b"), kFinderTime.plusSeconds(1)),
                                                     row(3, "", QStringLiteral("c"), kFinderTime.plusSeconds(2)),
                                                     row(4, "", QStringLiteral("d"), kFinderTime.plusSeconds(3))});
    EXPECT_TRUE(groups.empty());
}

TEST(DuplicateFinderTest, GroupsSortByKindThenSize) {
    std::vector<DuplicateSearchRow> rows;
    // Four created in one second with different texts.
    for (int i = 1; i <= 4; ++i)
        rows.push_back(row(i, nullptr, QString::number(i), kFinderTime.plusSeconds(100)));
    // Two with one uuid.
    rows.push_back(row(5, "dup", QStringLiteral("p"), kFinderTime.plusSeconds(200)));
    // Other text and another second than entry 5, so the pair can match by uuid alone.
    rows.push_back(row(6, "dup", QStringLiteral("q"), kFinderTime.plusSeconds(300)));
    // Three identical ones, and two identical ones created later.
    for (int i = 7; i <= 9; ++i)
        rows.push_back(row(i, nullptr, QStringLiteral("same"), kFinderTime.plusSeconds(400)));
    for (int i = 10; i <= 11; ++i)
        rows.push_back(row(i, nullptr, QStringLiteral("pair"), kFinderTime.plusSeconds(500)));
    // Put the pair before the triple in display order: size decides, not order.
    std::rotate(rows.begin() + 6, rows.begin() + 9, rows.end());

    // After the rotation the rows run 1 to 6, 10, 11, 7, 8, 9. The triple must still come before
    // the pair.
    const auto groups = DuplicateFinder::findGroups(rows);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].kind, DuplicateMatchKind::sameUuid);
    EXPECT_EQ(groups[1].kind, DuplicateMatchKind::sameFingerprint);
    EXPECT_EQ(ids(groups[1]), (Ids{7, 8, 9}));
    EXPECT_EQ(groups[2].kind, DuplicateMatchKind::sameFingerprint);
    EXPECT_EQ(ids(groups[2]), (Ids{10, 11}));
    // The largest group comes last, because size is compared only between groups of one kind.
    EXPECT_EQ(groups[3].kind, DuplicateMatchKind::sameCreatedAt);
    EXPECT_EQ(ids(groups[3]), (Ids{1, 2, 3, 4}));
    // The text form carries the type name as a prefix, unlike the bare kind name used in group
    // ids.
    EXPECT_EQ(toString(groups[3].kind), QStringLiteral("DuplicateMatchKind.sameCreatedAt"));
}

TEST(DuplicateFinderTest, PreviewCutsAt120CodeUnits) {
    const QString ellipsis(QChar(0x2026));
    const QString exactly(120, QLatin1Char('x'));
    // White space is trimmed before the length is measured: 2 + 120 + 1 characters come in,
    // exactly 120 remain, and no ellipsis is added.
    EXPECT_EQ(DuplicateEntryPreview::previewOf(QStringLiteral("  ") + exactly + QStringLiteral("\n")),
              exactly);
    // One unit over the limit: the 121st is dropped and the ellipsis follows the 120 kept, so the
    // result is again 121 units long.
    EXPECT_EQ(DuplicateEntryPreview::previewOf(exactly + QLatin1Char('y')), exactly + ellipsis);
    EXPECT_EQ(DuplicateFinder::preview(row(1, "u", QStringLiteral(" hi "))).contentPreview,
              QStringLiteral("hi"));
}

TEST(DuplicateFinderTest, SuggestedSurvivorIsNewestThenHighestId) {
    DuplicateCandidateGroup g;
    g.entries = {DuplicateFinder::preview(row(4, "u", QStringLiteral("a"))),
                 DuplicateFinder::preview(row(2, "u", QStringLiteral("b")))};
    // row() gives both entries the same update time, so it is set by hand here. Entry 2 is newer
    // by an hour and wins despite its lower id and second place in the list.
    g.entries[0].updatedAt = kFinderTime.plusSeconds(10 * 3600);
    g.entries[1].updatedAt = kFinderTime.plusSeconds(11 * 3600);
    EXPECT_EQ(g.suggestedSurvivorId(), 2);
    // With equal times the id decides: 4 beats 2.
    g.entries[1].updatedAt = g.entries[0].updatedAt;
    EXPECT_EQ(g.suggestedSurvivorId(), 4);
}

TEST(DuplicateMergePlannerTest, ProofsOfKnownContentAreDroppedOthersMove) {
    QHash<std::int64_t, DuplicateEntryLinks> links;
    // The braces hold, in order, attachment ids, proofs as id and content hash, and revision ids.
    links[2] = {{20, 21},
                {{200, QStringLiteral("H")},
                 {201, QStringLiteral("K")},
                 {202, QStringLiteral("L")},
                 {203, QStringLiteral("L")}},
                {22}};
    // Absorbed later: its K is the one moved over from entry 2 a step before.
    links[3] = {{}, {{300, QStringLiteral("K")}}, {}};

    // The survivor's own id and the repeated 2 are skipped, so {2, 1, 3, 2} gives two steps, for 2
    // and then 3. The last argument holds the hashes the survivor already has proofs for.
    const auto plan = DuplicateMergePlanner::plan({2, 1, 3, 2}, 1, links, {QStringLiteral("H")});
    EXPECT_EQ(plan.survivorId, 1);
    ASSERT_EQ(plan.absorbedCount(), 2);
    EXPECT_TRUE(plan.removesOrphanTags());
    const auto& first = plan.steps[0];
    EXPECT_EQ(first.absorbedId, 2);
    EXPECT_EQ(first.attachmentIdsToMove, (QList<std::int64_t>{20, 21}));
    EXPECT_EQ(first.revisionIdsToMove, (QList<std::int64_t>{22}));
    // The survivor already has a proof for H, so this one would add nothing.
    EXPECT_EQ(first.proofIdsToDelete, (QList<std::int64_t>{200}));
    // Two proofs of one absorbed entry with one hash both move.
    EXPECT_EQ(first.proofIdsToMove, (QList<std::int64_t>{201, 202, 203}));
    EXPECT_EQ(plan.steps[1].absorbedId, 3);
    // The known hashes grow from step to step: entry 2 brought K, so proof 300 is deleted although
    // the survivor did not have K at the start.
    EXPECT_EQ(plan.steps[1].proofIdsToDelete, (QList<std::int64_t>{300}));
    EXPECT_TRUE(plan.steps[1].proofIdsToMove.isEmpty());
}

TEST(DuplicateMergePlannerTest, OnlySurvivorAbsorbsNothing) {
    const auto plan = DuplicateMergePlanner::plan({7}, 7, {}, {});
    EXPECT_EQ(plan.absorbedCount(), 0);
    // With nothing absorbed there is no tag sweep either, so tags that were unused before stay.
    EXPECT_FALSE(plan.removesOrphanTags());
}
