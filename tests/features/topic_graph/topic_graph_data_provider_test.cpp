/*
 * Checks how topic graph nodes get their labels, then runs the graph provider against a real
 * database file in a temporary directory. The home list is replaced by a notifier the test drives
 * by hand, while the repositories write rows through the same worker the provider uses. The long
 * test is one sequence: each stage relies on the rows and list state left by the stages before it,
 * so its steps can't be reordered.
 */
#include "core/database/app_database.h"
#include "core/di/async_data_await.h"
#include "core/entry/entries_repository.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/topic_graph/data/topic_graph_data_provider.h"
#include "features/topics/data/entry_views_repository.h"
#include "features/topics/data/mindboard_providers.h"
#include "features/topics/data/topic_views_repository.h"
#include "features/topics/data/topics_repository.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

using test::pumpEvents;
using test::syncWait;
using test::TempDir;

// A title that is blank after trimming gives way to the trimmed content, and blank content to a
// lone ellipsis. The limit is 48 characters: 48 stay whole, while 60 are cut to 48 with the
// ellipsis added on top.
TEST(TopicGraphProvider, LabelRules) {
    using topic_graph_provider::label;
    const QString ell(QChar(0x2026));
    const QString t48(48, QChar(u'x'));
    const struct {
        std::optional<QString> title;
        QString content;
        QString expected;
    } cases[] = {
        {QStringLiteral("  Rome "), "body", "Rome"},
        {QStringLiteral("   "), "  Paris trip \n", "Paris trip"},
        {std::nullopt, "content", "content"},
        {QStringLiteral(""), "  ", ell},
        {t48, "", t48},
        {QString(60, QChar(u'y')), "", QString(48, QChar(u'y')) + ell},
    };
    for (const auto& c : cases)
        EXPECT_EQ(label(c.title, c.content), c.expected) << c.content.toStdString();
}

// The pointer refers into `g.entries`, so it lasts only until `g` is assigned again. A missing id
// gives null, hence the ASSERT_NE before a result is dereferenced.
const TopicGraphEntryNode* tgpEntry(const TopicGraphData& g, std::int64_t id) {
    for (const TopicGraphEntryNode& e : g.entries)
        if (e.id == id)
            return &e;
    return nullptr;
}

TEST(TopicGraphProvider, ReadsTopicsMembersViewsAndFollowsTheListAndTopics) {
    TempDir dir;
    const QString path = dir.file("graph.db");
    auto worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
    worker->setOpeningHook(AppDatabase::openingHook());
    ProviderContainer container;
    container.overrideWithValue(databaseProvider, worker);
    container.overrideWithValue<Clock>(clockProvider, std::make_shared<FakeClock>());
    // The override hands out this same notifier, so each later setState on `listed` changes what
    // the provider sees as the home list.
    auto listed = std::make_shared<AsyncNotifier<EntryList>>(AsyncValue<EntryList>::loading());
    container.overrideWith(homeFilteredEntriesProvider, [listed](Ref&) { return listed; });

    auto entries = container.read(entriesRepositoryProvider);
    auto topics = container.read(topicsRepositoryProvider);
    const Topic travel = syncWait(topics->createTopic("Travel", {"TRAVEL"}));
    const Topic cooking = syncWait(topics->createTopic("Cooking", {"COOKING"}));
    syncWait(topics->removeMemberTag("COOKING", cooking.uid)); // no "in" member left
    syncWait(topics->createTopic("Empty", {}));
    // Tagged in lower case, yet counted under TRAVEL: the entry count of 2 below is this entry and
    // Paris.
    const std::int64_t rome = syncWait(entries->addEntry("body", {"travel"}, QStringLiteral("Rome")));
    const std::int64_t hidden =
        syncWait(entries->addEntry("secret", {"TRAVEL", "Privat"}, QStringLiteral("Hidden")));
    const std::int64_t hidden2 = syncWait(entries->addEntry("secret", {"TRAVEL", "private"}, std::nullopt));
    const std::int64_t paris = syncWait(entries->addEntry(" Paris trip ", {"TRAVEL"}, QStringLiteral("  ")));
    // Its only tag belongs to no topic any more, so this entry must not become a node although the
    // list contains it.
    syncWait(entries->addEntry("soup", {"COOKING"}, std::nullopt));
    auto entryViews = container.read(entryViewsRepositoryProvider);
    syncWait(entryViews->recordView(rome));
    syncWait(entryViews->recordView(rome));
    syncWait(container.read(topicViewsRepositoryProvider)->recordOpen(travel.uid));

    const EntryList all = syncWait(entries->getAllEntriesWithTags());
    listed->setState(AsyncValue<EntryList>::data(all));
    TopicGraphData g = syncWait(awaitProviderData(container, topicGraphDataProvider));
    // Cooking has lost its tag and Empty never had one, so Travel alone remains.
    ASSERT_EQ(g.topics.size(), 1u);
    EXPECT_EQ(g.topics[0].uid, travel.uid);
    EXPECT_EQ(g.topics[0].openCount, 1);
    EXPECT_EQ(g.topics[0].entryCount, 2);
    EXPECT_EQ(g.entries.size(), 2u);
    EXPECT_EQ(tgpEntry(g, hidden), nullptr);
    EXPECT_EQ(tgpEntry(g, hidden2), nullptr);
    ASSERT_NE(tgpEntry(g, rome), nullptr);
    EXPECT_EQ(tgpEntry(g, rome)->viewCount, 2);
    EXPECT_EQ(tgpEntry(g, rome)->label, "Rome");
    ASSERT_NE(tgpEntry(g, paris), nullptr);
    EXPECT_EQ(tgpEntry(g, paris)->label, "Paris trip");
    EXPECT_EQ(tgpEntry(g, paris)->viewCount, 0);
    EXPECT_EQ(g.topics[0].entryIds.front(), rome); // the most read first

    // The home filter: only what the list shows.
    EntryList onlyParis;
    for (const EntryWithTags& e : all)
        if (e.entry.id == paris)
            onlyParis.push_back(e);
    // Rome stays in the database with its tag and views; its absence from the list is enough to
    // drop its node.
    listed->setState(AsyncValue<EntryList>::data(onlyParis));
    g = syncWait(awaitProviderData(container, topicGraphDataProvider));
    ASSERT_EQ(g.entries.size(), 1u);
    EXPECT_EQ(g.entries[0].id, paris);

    // A new topic recomputes the graph (the topics table is watched).
    syncWait(topics->createTopic("Abroad", {"TRAVEL", "ROME"}));
    // The table change may arrive only after events are processed, so an early read can still give
    // the old graph. Running out of rounds is not reported here; the size check after the loop
    // does that.
    for (int i = 0; i < 200; ++i) {
        g = syncWait(awaitProviderData(container, topicGraphDataProvider));
        if (g.topics.size() == 2)
            break;
        pumpEvents(10);
    }
    ASSERT_EQ(g.topics.size(), 2u);
    EXPECT_EQ(g.topics[0].name, "Abroad");

    // Member changes alone show after the board's invalidation.
    syncWait(topics->addManualMembers({"COOKING"}, cooking.uid));
    // Cooking needs both its tag back and the soup entry listed again. That makes three topics
    // with Travel and Abroad, while Empty stays out.
    listed->setState(AsyncValue<EntryList>::data(all));
    invalidateTopicViews(container);
    g = syncWait(awaitProviderData(container, topicGraphDataProvider));
    EXPECT_EQ(g.topics.size(), 3u);

    // The topics still exist in the database, but with no listed entries none of them is shown.
    listed->setState(AsyncValue<EntryList>::data({}));
    EXPECT_TRUE(syncWait(awaitProviderData(container, topicGraphDataProvider)).isEmpty());
    // The providers go before the worker they use is closed.
    container.disposeAll();
    syncWait(worker->close());
}

} // namespace
} // namespace velkaris
