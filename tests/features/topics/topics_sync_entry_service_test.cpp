/*
 * Checks the hidden entry that carries all topics as JSON text, in both directions: local tables
 * written into the entry, and an incoming payload applied to the tables. The outgoing tests call
 * the upsert directly or change a topic through the repository, then look the entry up again. The
 * incoming ones decode a text, apply it and compare topics and members row by row. Applying also
 * merges duplicate topics, and the entry is written afterwards only if something merged. The last
 * tests cover how derivation requests queue up and which entries a run counts.
 */
#include "features/topics/data/topic_deduplication_service.h"
#include "topics_fixture.h"

using namespace velkaris;
using namespace velkaris::test;

namespace {

class TopicsSyncEntryServiceTest : public TopicsDbTest {
protected:
    void applyText(const QString& text) {
        const auto payload = TopicsSyncPayload::tryDecode(text);
        // A fatal assertion leaves only this helper, so after a text that does not decode the
        // calling test goes on with unchanged tables.
        ASSERT_TRUE(payload) << text.toStdString();
        syncWait(m_sync->applyPayload(*payload));
    }
};

TEST_F(TopicsSyncEntryServiceTest, FirstRunOnAnEmptyDatabaseCreatesTheHiddenEntry) {
    // No entries and no topics exist, yet the run still writes the entry with an empty topic list
    // and creates the tag that marks it.
    syncWait(m_derivation->run());
    const auto entry = syncEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->entry.uuid, "6f1c9a2e-7b4d-4e91-9c3a-00000000c001");
    EXPECT_EQ(entry->entry.title, "System: topics sync");
    EXPECT_EQ(entry->entry.content, R"({"v":1,"topics":[]})");
    EXPECT_EQ(entry->entry.metadata, "system=topics-sync");
    EXPECT_EQ(entry->entry.source, "velkaris:system");
    EXPECT_EQ(entry->entry.createdAt, kTopicsStart);
    EXPECT_EQ(entry->tags, QStringList{"SYSTEM_TOPICS_SYNC"});
    EXPECT_EQ(scalar("SELECT count(*) FROM tags WHERE name = 'SYSTEM_TOPICS_SYNC'"), 1);
}

TEST_F(TopicsSyncEntryServiceTest, UpsertWritesTheEntryOnlyWhenThePayloadChanges) {
    plantTopic("u1", {"T"}, {"A"});
    const auto id = syncWait(m_sync->upsertFromLocalTopics());
    m_clock->advanceMillis(5000);
    EXPECT_EQ(syncWait(m_sync->upsertFromLocalTopics()), id);
    // The clock is five seconds further on, so the old time shows that the second upsert compared
    // the payload and skipped the write. It still returns the id of the existing entry.
    EXPECT_EQ(syncEntry()->entry.updatedAt, kTopicsStart);
    EXPECT_EQ(scalar("SELECT count(*) FROM entries"), 1);

    // No upsert is called here. The repository's change callback refreshes the entry, and it does
    // so in place, so the id stays the same.
    syncWait(m_topics->setStarred("u1", true));
    EXPECT_EQ(syncEntry()->entry.id, id);
    EXPECT_EQ(syncEntry()->entry.updatedAt, m_clock->now());
    const auto payload = TopicsSyncPayload::tryDecode(syncEntry()->entry.content);
    ASSERT_TRUE(payload);
    ASSERT_EQ(payload->topics.size(), 1u);
    EXPECT_TRUE(payload->topics[0].starred);
    EXPECT_EQ(payload->topics[0].members.size(), 1u);

    // Concurrent writes still make one entry.
    auto a = m_sync->upsertFromLocalTopics();
    // The calls are started before the first one is awaited, and the delete falls between the two
    // pairs. If looking for the entry and inserting it were not one step, two calls could both
    // find nothing and each add an entry.
    auto b = m_sync->upsertFromLocalTopics();
    sql([](SqlConnection& c) { c.execute("DELETE FROM entries"); });
    auto c = m_sync->upsertFromLocalTopics();
    auto d = m_sync->upsertFromLocalTopics();
    syncWait(std::move(a));
    syncWait(std::move(b));
    syncWait(std::move(c));
    syncWait(std::move(d));
    EXPECT_EQ(scalar("SELECT count(*) FROM entries"), 1);
}

TEST_F(TopicsSyncEntryServiceTest, FindsTheFixedUuidFirstElseTheNewestTaggedEntry) {
    EXPECT_FALSE(syncEntry());
    syncWait(m_entries->addEntry("older", {"SYSTEM_TOPICS_SYNC"}, std::nullopt));
    m_clock->advanceMillis(60'000);
    // The lower-case tag is matched like the upper-case one, and of the two tagged entries the
    // later one is found.
    const auto newest = syncWait(m_entries->addEntry("newer", {"system_topics_sync"}, std::nullopt));
    EXPECT_EQ(syncEntry()->entry.id, newest);
    // The fixed uuid wins even on an older entry.
    const auto fixed = sql([](SqlConnection& c) {
        // Both times are 1, which makes this the oldest of the three entries, so only its uuid can
        // put it first.
        c.execute("INSERT INTO entries (uuid, content, created_at, updated_at) VALUES (?, 'x', 1, 1)",
                  {TopicsSyncEntryService::kEntryUuid});
        // Read before the next insert, which may replace the connection's last row id.
        const auto id = c.lastInsertRowId();
        // The tag row already exists from the two entries added above. Without it the SELECT would
        // yield nothing and the entry would stay untagged.
        c.execute("INSERT INTO entry_tags (entry_id, tag_id) SELECT ?, id FROM tags WHERE name = "
                  "'SYSTEM_TOPICS_SYNC'",
                  {id});
        return id;
    });
    EXPECT_EQ(syncEntry()->entry.id, fixed);
    // The upsert writes to the entry that the lookup prefers, so the placeholder content x is
    // replaced and no fourth entry appears.
    EXPECT_EQ(syncWait(m_sync->upsertFromLocalTopics()), fixed);
    EXPECT_EQ(syncEntry()->entry.content, R"({"v":1,"topics":[]})");
}

TEST_F(TopicsSyncEntryServiceTest, ApplyingInsertsAndUpdatesByTheTopicAndMemberRules) {
    plantTopic("u1", {"Local", "auto", false, false, kTopicsStart}, {"A"});
    // M and K set up the two opposite ties: M is manual here and auto in the payload, K the
    // reverse. Both payload rows carry the same time as the stored ones.
    plantMember("u1", "M", kManual, kIn, kTopicsStart);
    plantMember("u1", "K", kAuto, kIn, kTopicsStart);
    plantTopic("u2", {"Kept", "auto", false, false, kTopicsStart}, {"Z"});
    applyText(QStringLiteral(
        R"({"v":1,"topics":[)"
        // A tie favours the incoming topic, unlike a merge of texts.
        R"({"uid":"u1","name":"Theirs","nameOrigin":"manual","starred":true,"updatedAt":"2024-03-05T10:00:00Z",)"
        R"("members":[{"tag":"a","source":"auto","state":"out","updatedAt":"2024-03-05T10:00:00.000001Z"},)"
        R"({"tag":"m","source":"auto","state":"out","updatedAt":"2024-03-05T10:00:00Z"},)"
        R"({"tag":"k","source":"manual","state":"out","updatedAt":"2024-03-05T10:00:00Z"},)"
        R"({"tag":"n","source":"auto","state":"in","updatedAt":"2024-03-05T09:00:00Z"}]},)"
        R"({"uid":"u2","name":"Older","updatedAt":"2024-03-05T09:59:59Z"},)"
        R"({"uid":"u3","name":"New","nameOrigin":"manual","dismissed":true,"updatedAt":"2024-03-01T08:00:00.5Z",)"
        R"("members":[{"tag":"Q","source":"auto","state":"in","updatedAt":"2024-03-01T08:00:00Z"}]}]})"));

    // The topic times are equal, so the name, its origin and the star all come from the payload.
    // u2 arrives one second older and keeps its name below.
    const auto u1 = topic("u1");
    EXPECT_EQ(u1->name, "Theirs");
    EXPECT_EQ(u1->nameOrigin, "manual");
    EXPECT_TRUE(u1->starred);
    // Members are decided one by one, apart from their topic. A goes out because the payload row
    // is newer, and its time is stored in whole seconds. K turns manual and M stays manual, since
    // manual wins a tie. N is new and enters with its own time, an hour before the topic's.
    EXPECT_EQ(members("u1"),
              (std::map<QString, MemberState>{// A microsecond later than the stored second counts as newer.
                                              {"A", {kAuto, kOut, kTopicsStart}},
                                              {"K", {kManual, kOut, kTopicsStart}},
                                              {"M", {kManual, kIn, kTopicsStart}},
                                              {"N", {kAuto, kIn, kTopicsStart.plusSeconds(-3600)}}}));
    EXPECT_EQ(topic("u2")->name, "Kept");
    const auto u3 = topic("u3");
    ASSERT_TRUE(u3);
    EXPECT_TRUE(u3->dismissed);
    // The payload has no creation time for a topic, and the inserted row ends up with both times
    // equal.
    EXPECT_EQ(u3->createdAt, u3->updatedAt);
    EXPECT_EQ(members("u3").size(), 1u);
    // Nothing merged, so the sync entry was not written.
    EXPECT_FALSE(syncEntry());
}

TEST_F(TopicsSyncEntryServiceTest, APeerListingATagTwiceIsAppliedWhole) {
    plantTopic("u1", {"Local"}, {"A"});
    applyText(QStringLiteral(
        R"({"v":1,"topics":[{"uid":"u1","name":"L","updatedAt":"2024-03-05T10:00:00Z","members":[)"
        R"({"tag":"B","source":"auto","state":"in","updatedAt":"2024-03-05T10:00:00Z"},)"
        R"({"tag":"b","source":"manual","state":"out","updatedAt":"2024-03-05T10:00:00Z"}]},)"
        R"({"uid":"u9","name":"After","updatedAt":"2024-03-05T10:00:00Z","members":[)"
        R"({"tag":"C","source":"auto","state":"in","updatedAt":"2024-03-05T10:00:00Z"},)"
        R"({"tag":"c","source":"auto","state":"out","updatedAt":"2024-03-05T11:00:00Z"}]}]})"));
    // B and b are the same tag with the same time, so the manual row wins. For C in u9 the later
    // time decides, 11:00 over 10:00. That u9 arrives at all shows the repeat in u1 did not stop
    // the topics after it.
    EXPECT_EQ(members("u1").at("B"), (MemberState{kManual, kOut, kTopicsStart}));
    EXPECT_EQ(members("u9"),
              (std::map<QString, MemberState>{{"C", {kAuto, kOut, kTopicsStart.plusSeconds(3600)}}}));

    // Built in code, a payload repeating a tag applies too.
    TopicsSyncPayload built;
    // This payload skips tryDecode, which would have collapsed the repeats, so applyPayload has to
    // cope with them itself. u1 covers a topic that is already stored and u7 one that has to be
    // inserted.
    built.topics.push_back({"u1",
                            "L",
                            "auto",
                            false,
                            false,
                            kTopicsStart,
                            {{"D", kAuto, kIn, kTopicsStart}, {"D", kManual, kIn, kTopicsStart}}});
    built.topics.push_back({"u7",
                            "Fresh",
                            "auto",
                            false,
                            false,
                            kTopicsStart,
                            {{"E", kAuto, kIn, kTopicsStart}, {"E", kManual, kIn, kTopicsStart}}});
    syncWait(m_sync->applyPayload(built));
    EXPECT_EQ(members("u1").at("D").source, kManual);
    EXPECT_EQ(members("u7"), (std::map<QString, MemberState>{{"E", {kManual, kIn, kTopicsStart}}}));
}

TEST_F(TopicsSyncEntryServiceTest, ApplyingMergesDuplicatesButLeavesStarredGroupsForTheUser) {
    // The payload brings a partner for each local topic. u2 holds only A, which the starred u1
    // also has, and u6 has the same name as u5 apart from case.
    plantTopic("u1", {"Travel", "auto", true}, {"A", "B"});
    plantTopic("u5", {"Code"}, {"K"});
    applyText(QStringLiteral(
        R"({"v":1,"topics":[{"uid":"u2","name":"Trips","updatedAt":"2024-03-05T10:00:00Z","members":[)"
        R"({"tag":"A","source":"auto","state":"in","updatedAt":"2024-03-05T10:00:00Z"}]},)"
        R"({"uid":"u6","name":"code","updatedAt":"2024-03-05T10:00:00Z"}]})"));
    EXPECT_TRUE(topic("u1"));
    EXPECT_TRUE(topic("u2"));
    EXPECT_FALSE(topic("u6"));
    // Something merged: the entry now carries the tables.
    ASSERT_TRUE(syncEntry());
    // Left are u1, u2 and u5. Only the group without a star was merged, so u6 is gone.
    EXPECT_EQ(TopicsSyncPayload::tryDecode(syncEntry()->entry.content)->topics.size(), 3u);
    TopicDeduplicationService dedup(m_worker);
    const auto pending = syncWait(dedup.pendingStarredMerges());
    // The group left alone is offered as a suggestion under u1, with both uids and the name of the
    // other topic.
    EXPECT_EQ(pending.value("u1"), (TopicMergeSuggestion{"u1", {"u1", "u2"}, {"Trips"}}));
}

TEST_F(TopicsSyncEntryServiceTest, MergingTextsNeedsBothToDecode) {
    const QString local =
        QStringLiteral(R"({"v":1,"topics":[{"uid":"a","name":"Mine","updatedAt":"2024-03-05T10:00:00Z"}]})");
    const QString incoming = QStringLiteral(
        R"({"v":1,"topics":[{"uid":"a","name":"Theirs","updatedAt":"2024-03-05T10:00:00Z"}]})");
    // The incoming text is the first argument here, while TopicsSyncPayload::merge takes the local
    // payload first. The times are equal and the local name stays. The result is a full encoding,
    // so fields absent from both inputs appear with their defaults.
    EXPECT_EQ(
        TopicsSyncEntryService::mergeContents(incoming, local),
        QStringLiteral(R"({"v":1,"topics":[{"uid":"a","name":"Mine","nameOrigin":"auto","starred":false,)"
                       R"("dismissed":false,"updatedAt":"2024-03-05T10:00:00.000Z","members":[]}]})"));
    EXPECT_FALSE(TopicsSyncEntryService::mergeContents("not json", local));
    EXPECT_FALSE(TopicsSyncEntryService::mergeContents(incoming, ""));
}

TEST_F(TopicsSyncEntryServiceTest, DerivationRunsNeverOverlapAndWaitingRequestsShareOneRun) {
    addEntries(5, {"CODE"});
    addEntries(15, {});
    // The three requests are made before the first is awaited. The first gets a run of its own,
    // and the other two wait for it and share the next one, which makes two runs in total.
    auto first = m_derivation->run();
    auto second = m_derivation->run();
    auto third = m_derivation->run();
    EXPECT_EQ(syncWait(std::move(first)).added, 1);
    const auto s2 = syncWait(std::move(second));
    const auto s3 = syncWait(std::move(third));
    EXPECT_EQ(s2, s3);
    // The shared run began after the first had stored CODE, so it continues that topic instead of
    // adding it.
    EXPECT_EQ(s2.continued, 1);
    EXPECT_EQ(m_derivation->runsStarted(), 2);
    EXPECT_EQ(allTopics().size(), 1u);
    // With nothing left in progress, a new request starts a third run rather than reusing the last
    // result.
    EXPECT_EQ(syncWait(m_derivation->run()).continued, 1);
    EXPECT_EQ(m_derivation->runsStarted(), 3);
}

TEST_F(TopicsSyncEntryServiceTest, DerivationLeavesTrashedAndSystemEntriesOut) {
    // CODE is on ten entries, more than NOTES, but all ten also carry a tag that excludes them, so
    // it yields no topic.
    addEntries(5, {"CODE", "TRASH"});
    addEntries(5, {"CODE", "SYSTEM_TOPICS_SYNC"});
    // Private and draft entries count, with their ordinary tags.
    addEntries(5, {"NOTES", "PRIVATE", "DRAFT"});
    addEntries(15, {});
    const auto summary = syncWait(m_derivation->run());
    EXPECT_EQ(summary.derived, 1);
    ASSERT_EQ(allTopics().size(), 1u);
    // One topic named NOTES shows that PRIVATE and DRAFT did not become topics themselves, though
    // they are on the same five entries.
    EXPECT_EQ(allTopics()[0].name, "NOTES");
}

} // namespace
