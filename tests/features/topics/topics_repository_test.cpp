/*
 * Checks how topics, their member tags and the view counters are stored, against a database the
 * fixture provides and a clock that moves when a test advances it. A test plants rows or entries,
 * goes through the repository, the derivation service or hand-made matches, and then compares
 * whole member rows including their times. Because planted rows carry kTopicsStart, advancing the
 * clock before a write shows exactly which rows that write touched. The sync entry serves as the
 * witness that a change was announced. The last group installs a failing trigger first and checks
 * what a broken write leaves behind.
 */
#include "features/topics/data/topic_deduplication_service.h"
#include "features/topics/domain/topic_identity_matcher.h"
#include "topics_fixture.h"

#include <QSignalSpy>

using namespace velkaris;
using namespace velkaris::test;

namespace {

class TopicsRepositoryTest : public TopicsDbTest {
protected:
    // 20 entries: FOOD+TRAVEL+TRIP on 5, CODE on 5, six single padding tags, four untagged.
    void addCollection() {
        // The mixed case is deliberate: tags come back in upper case, so the tests below look for
        // FOOD, TRAVEL and TRIP.
        addEntries(5, {"travel", "Food", "trip"});
        addEntries(5, {"CODE"});
        // P0 to P5 sit on one entry each, which is too few to form a topic, so a run over this
        // collection derives two topics and not eight.
        for (int i = 0; i < 6; ++i)
            addEntry({QStringLiteral("P%1").arg(i)});
        addEntries(4, {});
    }
    void apply(const std::vector<TopicMatch>& matches, const std::vector<ExistingTopicRef>& dismissed = {}) {
        syncWait(m_topics->applyMatches(dismissed, matches));
    }
    // A continued match carries the uid of the stored topic it updates. A created one has no uid,
    // and the tests find the resulting row through uidForTags.
    static TopicMatch continuing(const QStringList& tags, const QString& name, const QString& uid) {
        return {{tags, name}, false, uid};
    }
    static TopicMatch created(const QStringList& tags, const QString& name) {
        return {{tags, name}, true, std::nullopt};
    }
};

TEST_F(TopicsRepositoryTest, DerivationCreatesTopicsAndASecondUnchangedRunWritesNothing) {
    addCollection();
    const auto first = syncWait(m_derivation->run());
    // The summary reads derived, added, continued: two topics found and both new here, then {2, 0,
    // 2} once the same two are recognised again.
    EXPECT_EQ(first, (TopicDerivationSummary{2, 2, 0}));
    const QString travel = TopicsRepository::uidForTags({"FOOD", "TRAVEL", "TRIP"});
    ASSERT_TRUE(topic(travel));
    EXPECT_EQ(topic(travel)->name, "FOOD");
    EXPECT_EQ(members(travel), (std::map<QString, MemberState>{{"FOOD", {kAuto, kIn, kTopicsStart}},
                                                               {"TRAVEL", {kAuto, kIn, kTopicsStart}},
                                                               {"TRIP", {kAuto, kIn, kTopicsStart}}}));
    EXPECT_TRUE(topic(TopicsRepository::uidForTags({"CODE"})));
    ASSERT_TRUE(syncEntry());

    // A tag leaves the collection: the continued topic's member turns out, stamped once.
    sql([](SqlConnection& c) {
        // Only the links to TRIP go, the entries stay. FOOD and TRAVEL are still together on 5 of
        // 20 entries, so the topic is continued under its old uid although that uid was made from
        // three tags.
        c.execute("DELETE FROM entry_tags WHERE tag_id = (SELECT id FROM tags WHERE name = 'TRIP')");
    });
    m_clock->advanceMillis(10'000);
    const auto second = syncWait(m_derivation->run());
    EXPECT_EQ(second, (TopicDerivationSummary{2, 0, 2}));
    // A tag that drops out keeps its row with the state out instead of being deleted, and the row
    // takes the time of the run.
    EXPECT_EQ(members(travel).at("TRIP"), (MemberState{kAuto, kOut, m_clock->now()}));
    EXPECT_EQ(topic(travel)->updatedAt, m_clock->now());

    // Nothing changed since: no row and not the sync entry moves, whatever the clock says.
    const auto topicsBefore = allTopics();
    const auto membersBefore = members(travel);
    const auto entryBefore = syncEntry();
    // Without this step a needless rewrite would store the same times again and the comparisons
    // below could not notice it.
    m_clock->advanceMillis(60'000);
    EXPECT_EQ(syncWait(m_derivation->run()), (TopicDerivationSummary{2, 0, 2}));
    EXPECT_EQ(allTopics(), topicsBefore);
    EXPECT_EQ(members(travel), membersBefore);
    EXPECT_EQ(syncEntry(), entryBefore);
}

TEST_F(TopicsRepositoryTest, ContinuingATopicRespectsManualMembersAndNames) {
    plantTopic("u1", {"OLD"}, {"A", "B", "C"});
    // D and E are the user's choices and both contradict the result applied below: D is out but
    // derived, E is in but not derived. Neither row may move, not even its time.
    plantMember("u1", "D", kManual, kOut, kTopicsStart);
    plantMember("u1", "E", kManual, kIn, kTopicsStart);
    plantTopic("u2", {"Mine", "manual"}, {"P", "Q"});
    m_clock->advanceMillis(5000);
    const Instant now = m_clock->now();

    // For u1, A and B stay untouched, C is auto and no longer derived so it turns out, and X is
    // new. The derived name replaces OLD because that name's origin is auto, while u2 keeps Mine
    // because its origin is manual, even though it gains R.
    apply({continuing({"A", "B", "D", "X"}, "X", "u1"), continuing({"P", "Q", "R"}, "P", "u2")});
    EXPECT_EQ(members("u1"), (std::map<QString, MemberState>{{"A", {kAuto, kIn, kTopicsStart}},
                                                             {"B", {kAuto, kIn, kTopicsStart}},
                                                             {"C", {kAuto, kOut, now}},
                                                             {"D", {kManual, kOut, kTopicsStart}},
                                                             {"E", {kManual, kIn, kTopicsStart}},
                                                             {"X", {kAuto, kIn, now}}}));
    EXPECT_EQ(topic("u1")->name, "X");
    EXPECT_EQ(topic("u1")->updatedAt, now);
    EXPECT_EQ(topic("u2")->name, "Mine");
    EXPECT_EQ(members("u2").at("R"), (MemberState{kAuto, kIn, now}));

    // The same result again changes nothing, also not the times.
    m_clock->advanceMillis(5000);
    const auto before = allTopics();
    const auto membersBefore = members("u1");
    apply({continuing({"A", "B", "D", "X"}, "X", "u1"), continuing({"P", "Q", "R"}, "P", "u2")});
    EXPECT_EQ(allTopics(), before);
    EXPECT_EQ(members("u1"), membersBefore);

    // An unchanged membership with a new derived name moves only the name and time.
    m_clock->advanceMillis(5000);
    apply({continuing({"A", "B", "D", "X"}, "A", "u1")});
    EXPECT_EQ(topic("u1")->name, "A");
    EXPECT_EQ(topic("u1")->updatedAt, m_clock->now());
    EXPECT_EQ(members("u1"), membersBefore);
}

TEST_F(TopicsRepositoryTest, DismissedTopicsBlockOverlappingDerivedTopics) {
    plantTopic("d1", {"K", "auto", false, true}, {"K", "L", "M"});
    // A dismissed topic without members is still listed among the refs, but it has no tags to
    // overlap with and so blocks nothing.
    plantTopic("d2", {"Empty", "auto", false, true});
    const auto dismissed = syncWait(m_topics->loadDismissedTopicRefs());
    ASSERT_EQ(dismissed.size(), 2u);
    // K, L, Z shares two of its three tags with d1 and is not created. N, O and S share none with
    // it and are. The dismissed refs have to be loaded beforehand because applyMatches takes them
    // as an argument.
    apply({created({"K", "L", "Z"}, "K"), created({"N", "O"}, "N"), created({"S"}, "S")}, dismissed);
    EXPECT_FALSE(topic(TopicsRepository::uidForTags({"K", "L", "Z"})));
    EXPECT_TRUE(topic(TopicsRepository::uidForTags({"N", "O"})));
    EXPECT_TRUE(topic(TopicsRepository::uidForTags({"S"})));
    EXPECT_TRUE(topic("d1")->dismissed);
    EXPECT_EQ(members("d1").size(), 3u);
}

TEST_F(TopicsRepositoryTest, TiedContinuationGoesToTheSmallerUidAndTheOtherIsMergedInTheSameRun) {
    plantTopic("aaa", {"AB"}, {"A", "B"});
    plantTopic("bbb", {"CD"}, {"C", "D"});
    m_clock->advanceMillis(1000);
    // The derived topic shares two tags with each stored one, so overlap alone cannot decide and
    // the smaller uid wins. Once aaa has gained C and D, it holds all that bbb held, and bbb is
    // gone after the same apply call.
    const std::vector<DerivedTopic> derived{{{"A", "B", "C", "D"}, "A"}};
    const auto matches = kTopicIdentityMatcher.matchAll(derived, syncWait(m_topics->loadExistingTopicRefs()));
    ASSERT_EQ(matches[0].existingUid, "aaa");
    apply(matches);
    ASSERT_EQ(allTopics().size(), 1u);
    const auto m = members("aaa");
    EXPECT_EQ(m.size(), 4u);
    for (const auto& [tag, state] : m)
        EXPECT_EQ(state.state, kIn) << tag.toStdString();
}

TEST_F(TopicsRepositoryTest, CreatingAnExistingUidOnlyUpdatesItsMembership) {
    // The uid comes from the normalised tags, so "b", "A" and "A", "B" name the same topic. A name
    // passed to createTopic still counts as auto, which lets a later derivation replace it.
    const Topic t = syncWait(m_topics->createTopic("First", {"b", "A"}));
    EXPECT_EQ(t.uid, TopicsRepository::uidForTags({"A", "B"}));
    EXPECT_EQ(t.nameOrigin, kAuto);
    syncWait(m_topics->removeMemberTag("b", t.uid));
    m_clock->advanceMillis(1000);
    const Topic again = syncWait(m_topics->createTopic("Second", {"A", "B"}));
    EXPECT_EQ(again.name, "First");
    // B was removed by the user before the clock moved. Creating the topic again lists B, yet the
    // manual out row and its time survive.
    EXPECT_EQ(members(t.uid).at("B"), (MemberState{kManual, kOut, kTopicsStart}));
}

TEST_F(TopicsRepositoryTest, ManualMembersAreAddedAndRemovedByTheUserOnly) {
    plantTopic("u1", {"T"}, {"A"});
    m_clock->advanceMillis(1000);
    const Instant t1 = m_clock->now();
    EXPECT_EQ(syncWait(m_topics->addManualMembers({" ", "todo", "Private"}, "u1")), QStringList{});
    EXPECT_FALSE(syncEntry()) << "nothing to add notifies nothing";
    // The result lists the accepted tags trimmed, in upper case, without repeats and in the order
    // given. A was an auto member and becomes manual, so it takes the new time as well.
    EXPECT_EQ(syncWait(m_topics->addManualMembers({" new ", "a", "NEW", "TRASH"}, "u1")),
              (QStringList{"NEW", "A"}));
    EXPECT_EQ(members("u1"),
              (std::map<QString, MemberState>{{"A", {kManual, kIn, t1}}, {"NEW", {kManual, kIn, t1}}}));
    EXPECT_TRUE(syncEntry());

    // Already manual and in: no member changes, but the topic's time and the sync entry do.
    m_clock->advanceMillis(1000);
    // The returned list holds the tags that were accepted, not those that changed, so NEW is
    // reported although its row stays as it was.
    EXPECT_EQ(syncWait(m_topics->addManualMembers({"new"}, "u1")), QStringList{"NEW"});
    EXPECT_EQ(members("u1").at("NEW").updatedAt, t1);
    EXPECT_EQ(topic("u1")->updatedAt, m_clock->now());

    // Removal reports whether a row really went from in to out: false for a tag that is no member,
    // for a blank one and for one already out. The tag is trimmed first, so " new" finds NEW.
    EXPECT_FALSE(syncWait(m_topics->removeMemberTag("never", "u1")));
    EXPECT_FALSE(syncWait(m_topics->removeMemberTag("  ", "u1")));
    EXPECT_TRUE(syncWait(m_topics->removeMemberTag(" new", "u1")));
    EXPECT_FALSE(syncWait(m_topics->removeMemberTag("NEW", "u1")));
    EXPECT_EQ(members("u1").at("NEW").state, kOut);

    // Derivation never brings a removed tag back.
    m_clock->advanceMillis(1000);
    apply({continuing({"A", "NEW"}, "A", "u1")});
    // The clock moved one second after the removal, so now minus one second is the time of the
    // removal itself and proves that apply left the row alone.
    EXPECT_EQ(members("u1").at("NEW"), (MemberState{kManual, kOut, m_clock->now().plusSeconds(-1)}));
    EXPECT_EQ(members("u1").size(), 2u);
}

TEST_F(TopicsRepositoryTest, FlagsStampTheTopicAndAlwaysNotify) {
    plantTopic("u1", {"T"}, {"A"});
    m_clock->advanceMillis(3000);
    syncWait(m_topics->setStarred("u1", true));
    EXPECT_TRUE(topic("u1")->starred);
    EXPECT_EQ(topic("u1")->updatedAt, m_clock->now());
    syncWait(m_topics->dismiss("u1"));
    EXPECT_TRUE(topic("u1")->dismissed);
    EXPECT_EQ(syncWait(m_topics->loadDismissedTopicRefs()).size(), 1u);
    // A dismissed topic moves from the existing refs to the dismissed ones, so the matcher is not
    // offered it for continuation.
    EXPECT_TRUE(syncWait(m_topics->loadExistingTopicRefs()).empty());
    syncWait(m_topics->restore("u1"));
    EXPECT_FALSE(topic("u1")->dismissed);

    // A missing uid changes nothing but still refreshes the sync entry.
    sql([](SqlConnection& c) { c.execute("DELETE FROM entries"); });
    // The entry was deleted just before, so finding one afterwards can only come from this call,
    // although no topic row matched.
    syncWait(m_topics->dismiss("missing"));
    EXPECT_TRUE(syncEntry());
    EXPECT_EQ(allTopics().size(), 1u);
}

TEST_F(TopicsRepositoryTest, ReadsOrderVisibleTopicsByNameAndInMembersByTag) {
    plantTopic("u1", {"beta"}, {"Z", "B"});
    plantTopic("u2", {"Alpha"});
    plantTopic("u3", {"Gone", "auto", false, true});
    plantMember("u1", "C", kAuto, kOut, kTopicsStart);
    auto watched = m_topics->watchVisibleTopics();
    QSignalSpy spy(watched.get(), &NotifierBase::changed);
    // The list is loaded asynchronously. Reading the state before the first change signal could
    // find no value yet.
    ASSERT_TRUE(spy.wait(5000));
    const auto visible = watched->state().value();
    ASSERT_TRUE(visible);
    ASSERT_EQ(visible->size(), 2u);
    EXPECT_EQ((*visible)[0].name, "Alpha");
    // Z was planted before B, so the expected order comes from sorting by tag. C is out and
    // missing here, while getMembers still counts it.
    const auto in = syncWait(m_topics->getInMembers("u1"));
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0].tag, "B");
    EXPECT_EQ(in[1].tag, "Z");
    EXPECT_EQ(syncWait(m_topics->getMembers("u1")).size(), 3u);
}

TEST_F(TopicsRepositoryTest, ViewsCountUpInOneStep) {
    const auto id = addEntry({"A"});
    EXPECT_TRUE(syncWait(m_entryViews->getAllViews()).isEmpty());
    EXPECT_EQ(syncWait(m_entryViews->recordView(id)), 1);
    m_clock->advanceMillis(2000);
    EXPECT_EQ(syncWait(m_entryViews->recordView(id)), 2);
    const auto views = syncWait(m_entryViews->getAllViews());
    EXPECT_EQ(views.value(id).viewCount, 2);
    EXPECT_EQ(views.value(id).lastViewedAt, m_clock->now());

    EXPECT_TRUE(syncWait(m_topicViews->getAllViews()).isEmpty());
    // No topic u1 is planted in this test, so counting an open does not depend on a stored topic
    // row.
    EXPECT_EQ(syncWait(m_topicViews->recordOpen("u1")), 1);
    EXPECT_EQ(syncWait(m_topicViews->recordOpen("u1")), 2);
    EXPECT_EQ(syncWait(m_topicViews->getAllViews()).value("u1").openCount, 2);
}

} // namespace

namespace {

class TopicWritesAreAtomic : public TopicsDbTest {
protected:
    // A trigger that fails the named kind of statement, as a full disk or a
    // broken row would.
    void failOn(const QString& when) {
        // The placeholder takes the timing, the event, the table and an optional WHEN clause.
        // ABORT undoes only the failing statement and keeps the transaction open, so earlier
        // writes vanish only if the code under test rolls back. The trigger name is fixed, so a
        // test can call this once per connection.
        const QString sql =
            QStringLiteral("CREATE TEMP TRIGGER fail_here %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(when);
        // The local string hides the fixture's method of the same name, hence the explicit this.
        this->sql([sql](SqlConnection& c) { c.exec(sql); });
    }
};

TEST_F(TopicWritesAreAtomic, AFailedMergeLeavesTheGroupAsItWas) {
    plantTopic("u1", {"X"}, {"A"});
    plantTopic("u2", {"Y"}, {"A", "B"});
    // A merge has to delete the row of the absorbed topic, and that is the statement refused here.
    // Afterwards u1 must not have gained B, and u2 must still hold both tags.
    failOn("BEFORE DELETE ON topics");
    EXPECT_THROW(syncWait(TopicDeduplicationService(m_worker).run()), SqlException);
    EXPECT_EQ(members("u2").size(), 2u);
    EXPECT_EQ(members("u1").size(), 1u);
    EXPECT_EQ(topic("u1")->name, "X");
}

TEST_F(TopicWritesAreAtomic, AFailedTopicKeepsTheOnesBeforeItAndNothingOfItself) {
    // The condition lets the members A and B through, so the failure comes in the middle of the
    // payload and not at its first insert.
    failOn("BEFORE INSERT ON topic_members WHEN NEW.tag = 'BAD'");
    const auto payload = TopicsSyncPayload::tryDecode(QStringLiteral(
        R"({"v":1,"topics":[{"uid":"u1","name":"One","updatedAt":"2024-03-05T10:00:00Z","members":[)"
        R"({"tag":"A","source":"auto","state":"in","updatedAt":"2024-03-05T10:00:00Z"}]},)"
        R"({"uid":"u2","name":"Two","updatedAt":"2024-03-05T10:00:00Z","members":[)"
        R"({"tag":"B","source":"auto","state":"in","updatedAt":"2024-03-05T10:00:00Z"},)"
        R"({"tag":"BAD","source":"auto","state":"in","updatedAt":"2024-03-05T10:00:00Z"}]},)"
        R"({"uid":"u3","name":"Three","updatedAt":"2024-03-05T10:00:00Z"}]})"));
    ASSERT_TRUE(payload);
    EXPECT_THROW(syncWait(m_sync->applyPayload(*payload)), SqlException);
    EXPECT_TRUE(topic("u1"));
    EXPECT_FALSE(topic("u2"));
    // The one remaining row is A of u1. B belongs to the failed topic u2 and is undone with it,
    // and u3 is never reached. Each topic is therefore a unit of its own, not the payload as a
    // whole.
    EXPECT_EQ(scalar("SELECT count(*) FROM topic_members"), 1);
    EXPECT_FALSE(topic("u3"));
}

} // namespace
