#include "core/database/app_database.h"
#include "core/di/async_data_await.h"
#include "features/mindmap/data/topic_graph_data_provider.h"
#include "features/topics/data/mindboard_providers.h"
#include "features/topics/data/mindboard_show_all_topics_notifier.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace velkaris;
using namespace velkaris::test;

namespace {

QStringList names(const TopicList& topics) {
    QStringList list;
    for (const auto& t : topics)
        list.append(t.name);
    return list;
}

} // namespace

TEST(MindboardProviders, ShowAllFlagReadsAbsentAsOffAndSetsStateBeforeTheWrite) {
    auto prefs = std::make_shared<PreferenceStore>();
    ProviderContainer container;
    container.overrideWithValue(sharedPreferencesProvider, prefs);
    auto notifier = container.read(mindboardShowAllTopicsProvider);
    EXPECT_FALSE(notifier->state());
    auto write = notifier->setShowAll(true);
    EXPECT_TRUE(notifier->state());
    syncWait(std::move(write));
    EXPECT_EQ(prefs->getBool(MindboardShowAllTopicsNotifier::kKey), true);
    EXPECT_TRUE(MindboardShowAllTopicsNotifier(prefs).state());
}

TEST(MindboardProviders, TopicListsFollowDismissAndInvalidationRecomputesViews) {
    TempDir dir;
    const QString path = dir.file("board.db");
    auto worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
    worker->setOpeningHook(AppDatabase::openingHook());
    ProviderContainer container;
    container.overrideWithValue(databaseProvider, worker);
    container.overrideWithValue<Clock>(clockProvider, std::make_shared<FakeClock>());

    auto topics = container.read(topicsRepositoryProvider);
    const Topic travel = syncWait(topics->createTopic("Travel", {"TRAVEL"}));
    syncWait(topics->createTopic("Cooking", {"COOKING"}));
    EXPECT_EQ(names(syncWait(awaitProviderData(container, allTopicsListProvider))),
              (QStringList{"Cooking", "Travel"}));
    EXPECT_TRUE(syncWait(awaitProviderData(container, dismissedTopicsProvider)).empty());
    EXPECT_TRUE(syncWait(awaitProviderData(container, topicMergeSuggestionsProvider)).isEmpty());

    syncWait(topics->dismiss(travel.uid));
    auto visible = container.read(allTopicsListProvider);
    auto dismissed = container.read(dismissedTopicsProvider);
    for (int i = 0; i < 200 && !(dismissed->state().hasValue() && dismissed->state().value()->size() == 1);
         ++i)
        pumpEvents(10);
    EXPECT_EQ(names(*visible->state().value()), (QStringList{"Cooking"}));
    EXPECT_EQ(names(*dismissed->state().value()), (QStringList{"Travel"}));

    syncWait(awaitProviderData(container, topicGraphDataProvider));
    syncWait(awaitProviderData(container, topicMergeSuggestionsProvider));
    invalidateTopicViews(container);
    EXPECT_FALSE(container.exists(topicGraphDataProvider));
    EXPECT_FALSE(container.exists(topicMergeSuggestionsProvider));
    EXPECT_TRUE(container.exists(allTopicsListProvider));
    container.disposeAll();
    syncWait(worker->close());
}
