/*
 * Runs TopicDeduplicationService on a test database, one planted situation per case. A case plants
 * topics and, where needed, members, entries or views; the single test body runs the merge,
 * compares the returned number and then lets the case read back the database or the log. The
 * number counts topics folded into another one, so three topics that become one give 2. Where the
 * cases look at the result of a run, the smallest uid of a group survives, whereas an accepted
 * starred suggestion keeps the starred uid.
 */
#include "core/debug/app_log_buffer.h"
#include "features/topics/data/topic_deduplication_service.h"
#include "topics_fixture.h"

#include <gmock/gmock.h>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// Monday 2024-03-04 and Tuesday 2024-03-05, 10:00 UTC.
const Instant kMonday = kTopicsStart.plusSeconds(-86400);
// The cases take kMonday as the older and kTuesday as the newer time; giving both sides the same
// one makes a tie.
const Instant kTuesday = kTopicsStart;

// Declared ahead because DedupCase takes the fixture by reference in its callbacks, while the
// fixture needs the complete DedupCase as its parameter type.
class DedupFixture;

// One row of the test table: what to plant, how to run the merge and what must come out.
struct DedupCase {
    const char* name;
    std::function<void(DedupFixture&)> setup;
    // Non-empty: the merge runs as part of a derivation with these clusters.
    std::vector<QSet<QString>> clusters;
    // Duplicates folded away over all groups together, not the number of groups.
    int merged;
    // May be left empty when the returned number says enough; the test body tests for that before
    // calling.
    std::function<void(DedupFixture&)> check;
};

// The using-declarations make the inherited helpers public, because the lambdas of the cases are
// not members and reach the fixture only from outside.
class DedupFixture : public TopicsDbTest, public ::testing::WithParamInterface<DedupCase> {
public:
    using TopicsDbTest::addEntries;
    using TopicsDbTest::m_topics;
    using TopicsDbTest::m_worker;
    using TopicsDbTest::members;
    using TopicsDbTest::plantMember;
    using TopicsDbTest::plantTopic;
    using TopicsDbTest::topic;
    // Blocks until the merge is done, so a check can read the database right afterwards. Without
    // clusters the run counts as outside a derivation, which matters for groups with a starred
    // topic.
    int run(const std::vector<QSet<QString>>& clusters = {}) {
        TopicDeduplicationService dedup(m_worker);
        return syncWait(dedup.run(clusters));
    }
    std::vector<Topic> topics() { return allTopics(); }
    // Writes the view row directly, so that a case can choose the count and the time freely
    // instead of opening a topic repeatedly.
    void open(const QString& uid, std::int64_t count, Instant last) {
        sql([=](SqlConnection& c) {
            c.execute("INSERT INTO topic_views (topic_uid, open_count, last_opened_at) VALUES (?, ?, ?)",
                      {uid, count, last.seconds()});
        });
    }
    QHash<QString, TopicView> views() { return syncWait(m_topicViews->getAllViews()); }
    // Filters the shared log buffer by level and by the tag of the service, so messages from other
    // parts do not disturb the comparison. A line without the expected head is kept whole.
    static QStringList lines(LogLevel level) {
        QStringList out;
        for (const auto& e : AppLogBuffer::instance().entries()) {
            if (e.level != level || e.tag != TopicDeduplicationService::kLogTag)
                continue;
            // The message without its "[Topics] DBG " head.
            const QString head = QStringLiteral("[%1] %2 ").arg(e.tag, QLatin1String(logLevelMarker(level)));
            out << (e.line.startsWith(head) ? e.line.mid(head.size()) : e.line);
        }
        return out;
    }
};

TEST_P(DedupFixture, MergesDuplicateGroups) {
    // The buffer is one instance for the whole process; without clearing it, lines of an earlier
    // case would show up in lines().
    AppLogBuffer::instance().clear();
    const DedupCase& c = GetParam();
    c.setup(*this);
    // A wrong number does not stop the test, so the check below still runs and shows what the
    // database looks like.
    EXPECT_EQ(run(c.clusters), c.merged);
    if (c.check)
        c.check(*this);
}

// The function at the end turns the name of a case into the test name, so names must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, DedupFixture,
    ::testing::Values(
        DedupCase{
            "OneTopicIsLeftAlone", [](DedupFixture& f) { f.plantTopic("u1", {"A"}, {"A"}); }, {}, 0, {}},
        DedupCase{"SameNameInAnyCase",
                  [](DedupFixture& f) {
                      f.plantTopic("u1", {"travel"}, {"A"});
                      // The tags differ, so the name alone joins the two: the leading space and
                      // the upper case are ignored. The keeper ends up with both tags as members.
                      f.plantTopic("u2", {" TRAVEL"}, {"B"});
                  },
                  {},
                  1,
                  [](DedupFixture& f) {
                      ASSERT_EQ(f.topics().size(), 1u);
                      EXPECT_EQ(f.members("u1").size(), 2u);
                      EXPECT_THAT(
                          f.lines(LogLevel::info).join("\n").toStdString(),
                          ::testing::HasSubstr("Merging 1 duplicate(s) of \"travel\" into u1: u2 tags=[B]"));
                  }},
        DedupCase{"SharedTagWithAMultiTagTopic",
                  [](DedupFixture& f) {
                      // The names differ; the link is that the single tag A of u1 is contained in
                      // the tags of u2.
                      f.plantTopic("u1", {"X"}, {"A"});
                      f.plantTopic("u2", {"Y"}, {"A", "B"});
                  },
                  {},
                  1,
                  {}},
        DedupCase{"SameSingleTagContainedBothWays",
                  [](DedupFixture& f) {
                      // Each tag set contains the other, but the pair still counts as one merge.
                      f.plantTopic("u1", {"X"}, {"A"});
                      f.plantTopic("u2", {"Y"}, {"A"});
                  },
                  {},
                  1,
                  {}},
        DedupCase{"DifferentSingleTagsStayApart",
                  [](DedupFixture& f) {
                      f.plantTopic("u1", {"X"}, {"A"});
                      f.plantTopic("u2", {"Y"}, {"B"});
                  },
                  {},
                  0,
                  {}},
        DedupCase{"DerivedClusterJoinsDuringDerivation",
                  [](DedupFixture& f) {
                      // The topics share neither name nor tag. They join because one cluster holds
                      // both A and B; its extra tag C does not matter.
                      f.plantTopic("u1", {"X"}, {"A"});
                      f.plantTopic("u2", {"Y"}, {"B"});
                  },
                  {{"A", "B", "C"}},
                  1,
                  {}},
        DedupCase{"ClusterMissingATagJoinsNothing",
                  [](DedupFixture& f) {
                      // Each cluster covers one of the two topics only, and two half matches do
                      // not add up to a link.
                      f.plantTopic("u1", {"X"}, {"A"});
                      f.plantTopic("u2", {"Y"}, {"B"});
                  },
                  {{"A", "C"}, {"B", "D"}},
                  0,
                  {}},
        DedupCase{"EntryOverlapOfFortyPercentIsANearMiss",
                  [](DedupFixture& f) {
                      f.plantTopic("u1", {"A"}, {"A"});
                      f.plantTopic("u2", {"B"}, {"B"});
                      // A has 6 + 4 = 10 entries, B has 4 + 2 = 6, and 4 are shared. The overlap
                      // is measured against the larger topic: 4 / 10 = 40%, whereas 4 / 6 would be
                      // 67% and pass one half. Counting the five trashed entries would give 9 / 15
                      // = 60%.
                      f.addEntries(6, {"A"});
                      f.addEntries(4, {"A", "B"});
                      f.addEntries(2, {"B"});
                      // Trashed entries do not count.
                      f.addEntries(5, {"A", "B", "TRASH"});
                  },
                  {},
                  0,
                  [](DedupFixture& f) {
                      // A pair that came close but stayed apart leaves a debug line with the
                      // numbers; a pair that merges leaves none.
                      EXPECT_EQ(
                          f.lines(LogLevel::debug),
                          QStringList{"Kept \"A\" and \"B\" apart: entry overlap 40% (10 vs 6 entries)"});
                  }},
        DedupCase{"EntryOverlapAboveHalfMerges",
                  [](DedupFixture& f) {
                      f.plantTopic("u1", {"A"}, {"A"});
                      f.plantTopic("u2", {"B"}, {"B"});
                      // Each topic has four entries and three are shared, so the overlap is 3 / 4
                      // = 75%.
                      f.addEntries(3, {"A", "B"});
                      f.addEntries(1, {"A"});
                      f.addEntries(1, {"B"});
                  },
                  {},
                  1,
                  [](DedupFixture& f) { EXPECT_TRUE(f.lines(LogLevel::debug).isEmpty()); }},
        DedupCase{"DerivationMergesStarredIntoTheSmallestUid",
                  [](DedupFixture& f) {
                      f.plantTopic("u1", {"X"}, {"A"});
                      // After the name come its origin, the starred flag, the dismissed flag and
                      // the update time. The cluster {Q} matches neither topic; it is there to
                      // make the run part of a derivation, in which a starred topic may be merged
                      // without asking. The star then moves to u1.
                      f.plantTopic("u2", {"Y", "auto", true}, {"A"});
                  },
                  {{"Q"}},
                  1,
                  [](DedupFixture& f) {
                      ASSERT_TRUE(f.topic("u1"));
                      EXPECT_TRUE(f.topic("u1")->starred);
                      EXPECT_FALSE(f.topic("u2"));
                  }},
        DedupCase{"VisibleWithDismissedStaysVisible",
                  [](DedupFixture& f) {
                      // Two separate groups, hence 2 merges. One visible topic is enough to make
                      // the keeper visible, even if the keeper was the dismissed one; u3 stays
                      // dismissed because u4 is dismissed too.
                      f.plantTopic("u1", {"X", "auto", false, true}, {"A"});
                      f.plantTopic("u2", {"Y"}, {"A"});
                      f.plantTopic("u3", {"Z", "auto", false, true}, {"B"});
                      f.plantTopic("u4", {"W", "auto", false, true}, {"B"});
                  },
                  {},
                  2,
                  [](DedupFixture& f) {
                      EXPECT_FALSE(f.topic("u1")->dismissed);
                      EXPECT_TRUE(f.topic("u3")->dismissed);
                  }},
        DedupCase{
            "NewerNameOfTheSameOriginWins",
            [](DedupFixture& f) {
                f.plantTopic("u1", {"TRAVEL", "auto", false, false, kTopicsStart}, {"A"});
                // Both names are automatic, so the later update time decides. The keeper takes
                // over the name together with that time, but keeps its own uid.
                f.plantTopic("u2", {"TRIPS", "auto", false, false, kTopicsStart.plusSeconds(3600)}, {"A"});
            },
            {},
            1,
            [](DedupFixture& f) {
                EXPECT_EQ(f.topic("u1")->name, "TRIPS");
                EXPECT_EQ(f.topic("u1")->updatedAt, kTopicsStart.plusSeconds(3600));
            }},
        DedupCase{
            "ManualNameWinsWhateverTheTimes",
            [](DedupFixture& f) {
                f.plantTopic("u1", {"TRAVEL", "auto", false, false, kTopicsStart.plusSeconds(60)}, {"A"});
                // The manual name is the oldest of the three and still wins over both automatic
                // ones. Name and time are settled separately: the name comes from u2, the update
                // time of 120 seconds from u3.
                f.plantTopic("u2", {"Journeys", "manual", false, false, kTopicsStart}, {"A"});
                f.plantTopic("u3", {"Later", "auto", false, false, kTopicsStart.plusSeconds(120)}, {"A"});
            },
            {},
            2,
            [](DedupFixture& f) {
                EXPECT_EQ(f.topic("u1")->name, "Journeys");
                EXPECT_EQ(f.topic("u1")->nameOrigin, "manual");
                EXPECT_EQ(f.topic("u1")->updatedAt, kTopicsStart.plusSeconds(120));
            }},
        DedupCase{"OpenCountsAddUp",
                  [](DedupFixture& f) {
                      f.plantTopic("u1", {"X"}, {"A"});
                      f.plantTopic("u2", {"Y"}, {"A"});
                      f.plantTopic("u3", {"Z"}, {"A"});
                      f.open("u1", 3, kMonday);
                      f.open("u2", 2, kTuesday);
                      f.open("u3", 1, kMonday);
                  },
                  {},
                  2,
                  [](DedupFixture& f) {
                      const auto v = f.views();
                      ASSERT_EQ(v.size(), 1);
                      // 3 + 2 + 1 = 6, and the last opening is the latest of the three. A single
                      // row remains, so the rows of the duplicates are gone.
                      EXPECT_EQ(v.value("u1").openCount, 6);
                      EXPECT_EQ(v.value("u1").lastOpenedAt, kTuesday);
                  }},
        DedupCase{"ViewsOfADuplicateMoveToAKeeperWithout",
                  [](DedupFixture& f) {
                      f.plantTopic("u1", {"X"}, {"A"});
                      f.plantTopic("u2", {"Y"}, {"A"});
                      // Only the duplicate has a view row, so there is nothing on u1 to add to;
                      // the count must still end up there.
                      f.open("u2", 2, kTuesday);
                  },
                  {},
                  1,
                  [](DedupFixture& f) {
                      const auto v = f.views();
                      ASSERT_EQ(v.size(), 1);
                      EXPECT_EQ(v.value("u1").openCount, 2);
                  }},
        DedupCase{"NewerMemberOfTheDuplicateReplacesTheKeepers",
                  [](DedupFixture& f) {
                      f.plantTopic("u1", {"X"}, {"A"});
                      f.plantMember("u1", "T", kManual, kOut, kMonday);
                      f.plantTopic("u2", {"Y"}, {"A"});
                      // Tags match in any case, so "t" meets the "T" of the keeper. The automatic
                      // member from Tuesday beats the manual one from Monday, which turns T from
                      // out to in. M is missing on u1 and moves over with its state and time
                      // unchanged.
                      f.plantMember("u2", "t", kAuto, kIn, kTuesday);
                      f.plantMember("u2", "M", kManual, kIn, kMonday);
                  },
                  {},
                  1,
                  [](DedupFixture& f) {
                      EXPECT_EQ(f.members("u1"),
                                (std::map<QString, MemberState>{{"A", {kAuto, kIn, kTopicsStart}},
                                                                {"M", {kManual, kIn, kMonday}},
                                                                {"T", {kAuto, kIn, kTuesday}}}));
                  }},
        DedupCase{"OnATieTheKeepersManualMemberStays",
                  [](DedupFixture& f) {
                      f.plantTopic("u1", {"X"}, {"A"});
                      f.plantMember("u1", "T", kManual, kOut, kMonday);
                      f.plantTopic("u2", {"Y"}, {"A"});
                      // Both members date from Monday, so time cannot decide, and the manual
                      // exclusion on the keeper must not be undone by the automatic member.
                      f.plantMember("u2", "T", kAuto, kIn, kMonday);
                  },
                  {},
                  1,
                  [](DedupFixture& f) {
                      EXPECT_EQ(f.members("u1").at("T"), (MemberState{kManual, kOut, kMonday}));
                  }},
        DedupCase{"StarredGroupsWaitForTheUserOutsideDerivation",
                  [](DedupFixture& f) {
                      f.plantTopic("u1", {"X"}, {"A"});
                      // The starred topic is the bridge: it shares A with u1 and B with u3, which
                      // have nothing in common themselves. All three form one group, and this run
                      // leaves it whole instead of merging parts of it.
                      f.plantTopic("u2", {"Y", "auto", true}, {"A", "B"});
                      f.plantTopic("u3", {"W"}, {"B"});
                  },
                  {},
                  0,
                  [](DedupFixture& f) {
                      TopicDeduplicationService dedup(f.m_worker);
                      const auto pending = syncWait(dedup.pendingStarredMerges());
                      ASSERT_EQ(pending.size(), 1);
                      const TopicMergeSuggestion s = pending.value("u2");
                      // The suggestion is stored under the starred uid. It lists all uids of the
                      // group, u2 included, but only the names of the other two, W before X.
                      EXPECT_EQ(s, (TopicMergeSuggestion{"u2", {"u1", "u2", "u3"}, {"W", "X"}}));
                      // Accepting the suggestion folds u1 and u3 into the starred topic, so here
                      // u2 survives although u1 is the smaller uid.
                      EXPECT_EQ(syncWait(f.m_topics->mergeStarredSuggestion(s)), 2);
                      ASSERT_EQ(f.topics().size(), 1u);
                      EXPECT_EQ(f.topics()[0].uid, "u2");
                      // Asked again after the merge, the group must be gone, or the user would be
                      // offered the same suggestion twice.
                      EXPECT_TRUE(
                          syncWait(TopicDeduplicationService(f.m_worker).pendingStarredMerges()).isEmpty());
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
