#include "core/database/app_database.h"
#include "features/topics/data/topic_derivation_service.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// The container builds the repository with the sync entry service as its
// change callback, so a topic change made through it refreshes the entry.
TEST(TopicsProviders, ATopicChangeRefreshesTheHiddenEntry) {
    TempDir dir;
    const QString path = dir.file("providers.db");
    auto worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
    worker->setOpeningHook(AppDatabase::openingHook());
    ProviderContainer container;
    container.overrideWithValue(databaseProvider, worker);
    container.overrideWithValue<Clock>(clockProvider, std::make_shared<FakeClock>());

    auto topics = container.read(topicsRepositoryProvider);
    const Topic t = syncWait(topics->createTopic("Travel", {"TRAVEL"}));
    syncWait(topics->setStarred(t.uid, true));
    const auto entry = syncWait(container.read(topicsSyncEntryServiceProvider)->findLocalEntry());
    ASSERT_TRUE(entry);
    const auto payload = TopicsSyncPayload::tryDecode(entry->entry.content);
    ASSERT_TRUE(payload);
    ASSERT_EQ(payload->topics.size(), 1u);
    EXPECT_TRUE(payload->topics[0].starred);

    // The derivation service is built over the same repositories.
    const auto summary = syncWait(container.read(topicDerivationServiceProvider)->run());
    EXPECT_EQ(summary.derived, 0);
    EXPECT_EQ(syncWait(container.read(entryViewsRepositoryProvider)->getAllViews()).size(), 0);
    container.disposeAll();
    syncWait(worker->close());
}

} // namespace
