// The entry view's decisions without widgets: body kind, link, details,
// fling direction, neighbours and the developer rows; and the fling speed
// measured from pointer samples.

#include "features/capture/domain/entry_view_rules.h"
#include "features/capture/domain/horizontal_fling_tracker.h"

#include <gtest/gtest.h>

namespace velkaris::test {

TEST(EntryViewRulesTest, ContentKindTakesTheFirstMatch) {
    struct Case {
        QStringList tags;
        bool birthday;
        EntryContentKind expected;
    };
    const std::vector<Case> cases{
        {{"SYSTEM_TOPICS_SYNC", "TODO"}, false, EntryContentKind::json},
        {{"TODO", "BIRTHDAY"}, true, EntryContentKind::todo},
        {{"todo"}, false, EntryContentKind::markdown}, // "TODO" is matched exactly
        {{"BIRTHDAY"}, true, EntryContentKind::birthday},
        {{"IDEA"}, false, EntryContentKind::markdown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EntryViewRules::contentKind(c.tags, c.birthday), c.expected)
            << c.tags.join(',').toStdString();
}

// The keys keep their written order, "b" before "a". QJsonDocument would not do that, since
// QJsonObject sorts its keys.
TEST(EntryViewRulesTest, JsonIsReindentedAndAnythingElseStaysAsItIs) {
    EXPECT_EQ(EntryViewRules::prettyJsonIfPossible(QStringLiteral("  {\"b\":1,\"a\":[true,2.5,\"ü\"]} ")),
              QStringLiteral("{\n  \"b\": 1,\n  \"a\": [\n    true,\n    2.5,\n    \"ü\"\n  ]\n}"));
    // Text that is not JSON comes back with its outer spaces, whereas the JSON above loses them.
    for (const QString& text :
         {QStringLiteral("{not json"), QStringLiteral(" plain words "), QStringLiteral("   ")})
        EXPECT_EQ(EntryViewRules::prettyJsonIfPossible(text), text);
}

TEST(EntryViewRulesTest, PreviewLinkComesFromSourceThenContentThenTitle) {
    // The fields are filled from the weakest to the strongest, so each new link has to displace
    // the one found before. The words around a link are not part of it.
    Entry e;
    e.title = QStringLiteral("Read https://title.example/a later");
    EXPECT_EQ(EntryViewRules::entryUrl(e), QStringLiteral("https://title.example/a"));
    e.content = QStringLiteral("see https://content.example/b");
    EXPECT_EQ(EntryViewRules::entryUrl(e), QStringLiteral("https://content.example/b"));
    e.source = QStringLiteral("from https://source.example/c");
    EXPECT_EQ(EntryViewRules::entryUrl(e), QStringLiteral("https://source.example/c"));
    // Starts from an empty entry, because the title and source set above would still supply a
    // link.
    e = Entry{};
    e.content = QStringLiteral("no link");
    EXPECT_EQ(EntryViewRules::entryUrl(e), std::nullopt);
}

TEST(EntryViewRulesTest, PreviewLinkReadsTheStoredBodyWithoutItsEscapes) {
    // The editor stores "." and "-" escaped; the link must not end at the first dot.
    Entry e;
    e.content = QStringLiteral("See https://example\\.org/my\\-page for the plan\\.");
    // Both escaped dots inside the address are restored, while the escaped full stop at the end of
    // the sentence lies outside the link.
    EXPECT_EQ(EntryViewRules::entryUrl(e), QStringLiteral("https://example.org/my-page"));
}

TEST(EntryViewRulesTest, DetailsNeedSourceTagsOrMetadata) {
    EntryWithTags e;
    // Source and metadata holding only white space count as empty, so the section does not open
    // with nothing in it.
    e.entry.source = QStringLiteral("  ");
    e.entry.metadata = QStringLiteral("\n");
    EXPECT_FALSE(EntryViewRules::hasDetails(e));
    e.tags = {QStringLiteral("A")};
    EXPECT_TRUE(EntryViewRules::hasDetails(e));
    // The tags are cleared so that the metadata alone has to make the section appear.
    e.tags.clear();
    e.entry.metadata = QStringLiteral("k=v");
    EXPECT_TRUE(EntryViewRules::hasDetails(e));
}

TEST(EntryViewRulesTest, FlingDirectionAndThreshold) {
    // A negative speed is a fling to the left and gives step 1, the next entry; a positive one
    // gives -1. The limit of 250 px/s is inclusive, so 249 on either side gives 0.
    const std::vector<std::pair<double, int>> cases{{-250.0, 1}, {-249.0, 0}, {-1000.0, 1}, {250.0, -1},
                                                    {249.0, 0},  {0.0, 0},    {1000.0, -1}};
    for (const auto& [velocity, step] : cases)
        EXPECT_EQ(EntryViewRules::navigationStep(velocity), step) << velocity;
}

TEST(EntryViewRulesTest, NeighboursStopAtTheEndsAndNeedTheEntryInTheList) {
    // The step moves the position in this list, not the id: from 7 at index 0, step 1 leads to 5
    // at index 1. An id outside the list, such as 9, has no position to start from.
    const std::vector<std::int64_t> ids{7, 5, 3};
    EXPECT_EQ(EntryViewRules::navigationTarget(ids, 7, 1), 5);
    EXPECT_EQ(EntryViewRules::navigationTarget(ids, 5, -1), 7);
    EXPECT_EQ(EntryViewRules::navigationTarget(ids, 3, 1), std::nullopt);
    EXPECT_EQ(EntryViewRules::navigationTarget(ids, 7, -1), std::nullopt);
    EXPECT_EQ(EntryViewRules::navigationTarget(ids, 9, 1), std::nullopt);
    EXPECT_EQ(EntryViewRules::navigationTarget({}, 7, 1), std::nullopt);
}

TEST(EntryViewRulesTest, DeveloperRowsForRootRevisionAndProof) {
    Entry root;
    root.id = 4;
    root.uuid = QStringLiteral("u-1");
    // This many seconds after the Unix epoch is 2023-11-14 22:13:20 UTC, the text expected in the
    // "Created at" row below.
    root.createdAt = Instant::fromSeconds(1'700'000'000);
    root.updatedAt = Instant::fromSeconds(1'700'000'060);
    auto labels = [](const std::vector<std::pair<QString, QString>>& rows) {
        QStringList out;
        for (const auto& row : rows)
            out << row.first;
        return out;
    };
    // The entry's id equals the root id 4 passed beside it, so no "Revision of" row appears.
    const auto rootRows = EntryViewRules::developerRows(root, 4, QStringLiteral("f00d"), std::nullopt);
    EXPECT_EQ(labels(rootRows), (QStringList{"Local id", "Root id", "UUID", "Created at", "Updated at",
                                             "Content fingerprint"}));
    EXPECT_EQ(rootRows[3].second, QStringLiteral("2023-11-14T22:13:20.000Z"));

    Entry revision = root;
    revision.id = 9;
    revision.derivedFromEntryId = 4;
    // Removing the uuid drops one row and the link to entry 4 adds one, so the count stays at six.
    revision.uuid.reset();
    ProofRecord proof;
    proof.id = 12;
    proof.contentHash = QStringLiteral("c");
    proof.bindingHash = QStringLiteral("b");
    proof.status = ProofStatus::confirmed;
    proof.txHash = QStringLiteral("0xtx");
    const auto revisionRows =
        EntryViewRules::developerRows(revision, 4, QStringLiteral("f00d"), std::nullopt);
    EXPECT_EQ(revisionRows.size(), 6u); // no uuid, but "Revision of"
    EXPECT_EQ(revisionRows[2], std::make_pair(QStringLiteral("Revision of"), QStringLiteral("4")));
    const auto proofRows = EntryViewRules::developerRows(revision, 4, QStringLiteral("f00d"), proof);
    // The first six rows describe the entry and are skipped, which leaves the proof's rows.
    // "Canonical version" appears although this test sets no value for it.
    EXPECT_EQ(labels(proofRows).mid(6), (QStringList{"Proof status", "Proof id", "Content hash",
                                                     "Binding hash", "Canonical version", "Tx hash"}));
    EXPECT_EQ(proofRows[6].second, QStringLiteral("confirmed"));
}

TEST(HorizontalFlingTrackerTest, SpeedOfTheLastHundredMilliseconds) {
    HorizontalFlingTracker t;
    // A slow start, then 25 px in the last 100 ms: 250 px/s to the left.
    t.begin({500, 100}, 0);
    // The sample at 100 ms is where the measured window begins: from 498 to 473 in 0.1 s is -250
    // px/s. Taken over the whole gesture it would be -27 px in 0.2 s, only -135.
    t.move({498, 100}, 100);
    t.move({473, 101}, 200);
    EXPECT_DOUBLE_EQ(t.end(200), -250.0);

    // A new begin() discards the samples of the gesture before it.
    t.begin({500, 100}, 0);
    t.move({524.9, 100}, 100);
    // The 10 ms between the last move and the release do not lower the speed: 24.9 px over 100 ms
    // is 249, while over 110 ms it would be about 226. The tolerance is there because 524.9 has no
    // exact binary form.
    EXPECT_NEAR(t.end(110), 249.0, 1e-9);
}

TEST(HorizontalFlingTrackerTest, RestsClicksAndVerticalDragsHaveNoSpeed) {
    HorizontalFlingTracker t;
    t.begin({0, 0}, 0);
    // 80 px in 50 ms would be -1600 px/s, so only the rest before the release can bring the result
    // to zero.
    t.move({-80, 0}, 50);
    EXPECT_EQ(t.end(91), 0.0); // rested 41 ms before letting go
    t.begin({0, 0}, 0);
    t.move({-5, 0}, 10);
    EXPECT_EQ(t.end(10), 0.0); // within the click slop
    t.begin({0, 0}, 0);
    t.move({-40, 60}, 50);
    EXPECT_EQ(t.end(50), 0.0); // more down than sideways
    // The end() before this one closed the gesture, so a second call has no samples to measure and
    // must answer zero.
    EXPECT_EQ(t.end(60), 0.0); // no gesture running
}

} // namespace velkaris::test
