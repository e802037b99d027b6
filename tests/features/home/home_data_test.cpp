/*
 * Checks the data behind the home screen against a real database file: which rows a filter lets
 * through, the newest proof status of each, the storage sizes, and what a refresh discards and
 * reads again. The tests write through the repository or with plain SQL, then read the providers,
 * waiting wherever the answer comes by way of the event loop. Proof rows and attachment files
 * announce no change, so tests that add them invalidate the providers themselves. One test does
 * without the fixture and works directly on the buffers that pass the storage of a dropped list on
 * to the next.
 */
#include "home_data_fixture.h"

#include "core/di/async_data_await.h"
#include "core/di/provider_watch.h"
#include "core/entry_filter/home_filter_providers.h"
#include "core/refresh/home_refresh.h"
#include "features/home/data/home_storage_providers.h"

#include <QFile>

#include <thread>

using namespace velkaris;
using namespace velkaris::test;

namespace {

std::vector<std::int64_t> idsOf(const EntryList& rows) {
    std::vector<std::int64_t> out;
    for (const auto& r : rows) out.push_back(r.entry.id);
    return out;
}

class HomeData : public HomeDataTest {
protected:
    EntryList filtered() { return syncWait(awaitProviderData(m_container, homeFilteredEntriesProvider)); }
    ProofStatusMap statuses() { return syncWait(awaitProviderData(m_container, homeFilteredProofStatusesProvider)); }
    void addProof(std::int64_t entryId, const QString& status, int createdAt, int id) {
        sql([=](SqlConnection& c) {
            c.execute("INSERT INTO entry_proofs (id, entry_id, content_hash, binding_hash, submitter_address, status, "
                      "created_at) VALUES (?, ?, 'h', 'b', '', ?, ?)",
                      {std::int64_t(id), entryId, status, std::int64_t(createdAt)});
        });
    }
};

TEST_F(HomeData, FilteredRowsFollowTheStoreAndANewFilterAppliesAtOnce) {
    const auto a = add("alpha", {"WORK"});
    // The TRASH tag alone makes this a trashed row, so it stays out of the results until the gate
    // for trashed entries is opened further down.
    const auto b = add("beta", {"TRASH"});
    EXPECT_EQ(idsOf(filtered()), (std::vector<std::int64_t>{a}));

    auto owner = std::make_unique<QObject>();
    auto* watch = watchProvider(m_container, homeFilteredEntriesProvider, owner.get(), [] {});
    const auto c = add("gamma");
    // The new row arrives by way of the event loop and has to be waited for. The fixture's clock
    // moves on a second with each add, so gamma is the newer row and stands first.
    ASSERT_TRUE(waitUntil([&] { return watch->value()->state().value()->size() == 2; }));
    EXPECT_EQ(watch->value()->state().value()->front().entry.id, c);

    // Holding the list keeps its address taken, so the pointer comparison further down can only
    // succeed for this same list and not for a new one at a freed address.
    const std::shared_ptr<const EntryList> unfiltered = watch->value()->state().shared();

    // The filter answers from the rows at hand: no loading state in between.
    HomeSearchFilter f;
    // Upper case against the lower-case content, so the match has to ignore case.
    f.query = QStringLiteral("ALPHA");
    m_container.read(homeSearchFilterProvider)->setState(f);
    // Read before the event loop turns again, so only an answer given at once can pass.
    auto now = m_container.read(homeFilteredEntriesProvider);
    EXPECT_FALSE(now->state().isLoading());
    EXPECT_EQ(idsOf(*now->state().value()), (std::vector<std::int64_t>{a}));
    pumpEvents(0);
    EXPECT_EQ(watch->value(), now);

    // Cleared again over the same store rows: the very rows given before.
    m_container.read(homeSearchFilterProvider)->setState(HomeSearchFilter::empty());
    EXPECT_EQ(m_container.read(homeFilteredEntriesProvider)->state().shared(), unfiltered);

    // Another gate or new store rows make them anew.
    m_container.read(showTrashedEntriesProvider)->setState(true);
    EXPECT_EQ(idsOf(*m_container.read(homeFilteredEntriesProvider)->state().value()),
              (std::vector<std::int64_t>{c, b, a}));
    // Every row let through: the store's own list, not a copy of it.
    EXPECT_EQ(m_container.read(homeFilteredEntriesProvider)->state().shared(),
              m_container.read(allEntriesProvider)->state().shared());
    m_container.read(showTrashedEntriesProvider)->setState(false);
    EXPECT_EQ(idsOf(*m_container.read(homeFilteredEntriesProvider)->state().value()),
              (std::vector<std::int64_t>{c, a}));
    const auto d = add("delta");
    ASSERT_TRUE(waitUntil([&] { return filtered().size() == 3; }));
    EXPECT_EQ(idsOf(filtered()), (std::vector<std::int64_t>{d, c, a}));
    // Lists made meanwhile took storage let go, never one still held.
    EXPECT_EQ(idsOf(*unfiltered), (std::vector<std::int64_t>{c, a}));
}

TEST(HomeFilteredListBuffers, StorageLetGoCarriesTheNextListAndHeldListsStayWhole) {
    auto buffers = std::make_shared<HomeFilteredListBuffers>();
    auto rowsOf = [](std::initializer_list<std::int64_t> ids) {
        HomeFilteredListBuffers::List rows;
        for (auto id : ids) {
            EntryWithTags row;
            row.entry.id = id;
            rows.push_back(row);
        }
        return rows;
    };
    auto make = [&](std::initializer_list<std::int64_t> ids) {
        auto list = buffers->take();
        list->value() = rowsOf(ids);
        return buffers->publish(std::move(list));
    };
    std::optional<AsyncValue<EntryList>> held = make({1, 2, 3});
    std::optional<AsyncValue<EntryList>> dropped = make({4, 5});
    // Only the address is kept. It is compared and not read through, as the list that owned it
    // goes on the next line.
    const EntryWithTags* storage = dropped->value()->data();
    dropped.reset();
    // Only the list of two was let go; the list of three is still held and must not be counted.
    EXPECT_EQ(buffers->kept(), 1u);
    auto next = buffers->take();
    // The list handed out is empty but still has its old allocation, which the address on the next
    // line shows.
    EXPECT_TRUE(next->value().empty());
    EXPECT_EQ(next->value().data(), storage);
    EXPECT_EQ(idsOf(*held->value()), (std::vector<std::int64_t>{1, 2, 3}));

    // A list may outlive the buffers, and lists let go on another thread come back too.
    std::thread([value = std::move(*held)] { (void)value; }).join();
    // Taking the list above brought the count from 1 to 0, and the storage of the list dropped on
    // the other thread brings it back to 1.
    EXPECT_EQ(buffers->kept(), 1u);
    // Published first and read after the buffers are gone, so the list must not depend on them,
    // neither while it is read nor when it is let go at the end.
    AsyncValue<EntryList> last = buffers->publish(std::move(next));
    buffers.reset();
    EXPECT_TRUE(last.value()->empty());
}

TEST_F(HomeData, ProofStatusesAreTheNewestRowPerFilteredEntry) {
    // Read once while there is nothing, so the provider already holds an answer when the rows come
    // and has to be asked again later.
    EXPECT_TRUE(statuses().isEmpty());
    const auto a = add("a");
    const auto b = add("b");
    add("c");
    addProof(a, "pending", 100, 1);
    addProof(a, "confirmed", 200, 2);
    addProof(b, "confirmed", 300, 3);
    addProof(b, "stale", 300, 4); // same time: the higher id is newer
    ASSERT_TRUE(waitUntil([&] { return filtered().size() == 3; }));
    // Proof rows are not entry writes: the statuses are asked for again.
    m_container.invalidate(homeFilteredProofStatusesProvider);
    const auto map = statuses();
    // The third entry has no proof row and gets no key, which leaves two.
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value(a), ProofStatus::confirmed);
    EXPECT_EQ(map.value(b), ProofStatus::stale);
}

// The number of ids makes two full chunks and a last one of 7, so both the step from chunk to
// chunk and a short final chunk are covered.
TEST_F(HomeData, ProofStatusesAreReadInChunks) {
    // More ids than one statement takes at once.
    const int n = ProofStatusRepository::kChunkSize * 2 + 7;
    sql([n](SqlConnection& c) {
        // One transaction around all the inserts; otherwise SQLite would commit every row on its
        // own, which is much slower.
        c.exec("BEGIN");
        for (int i = 1; i <= n; ++i) {
            c.execute("INSERT INTO entries (id, content, created_at, updated_at) VALUES (?, 'x', 0, 0)",
                      {std::int64_t(i)});
            c.execute("INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, submitter_address, status, "
                      "created_at) VALUES (?, 'h', 'b', '', 'pending', 0)",
                      {std::int64_t(i)});
        }
        c.exec("COMMIT");
    });
    QList<std::int64_t> ids;
    for (int i = 1; i <= n; ++i) ids << i;
    EXPECT_EQ(syncWait(m_container.read(proofStatusRepositoryProvider)->getLatestProofStatuses(ids)).size(), n);
}

TEST_F(HomeData, StorageSizesCountTheDatabaseAndEveryAttachmentFile) {
    add("x");
    const qint64 db = syncWait(awaitProviderData(m_container, databaseFileSizeProvider));
    EXPECT_GT(db, 0);
    // No attachments folder: the database alone.
    EXPECT_EQ(syncWait(awaitProviderData(m_container, totalStorageSizeProvider)), db);

    // The file lies one folder further down, so a count of the top folder alone would miss its
    // 1000 bytes.
    QDir().mkpath(m_dirs.documents() + "/attachments/deep");
    QFile f(m_dirs.documents() + "/attachments/deep/a.bin");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1000, 'x'));
    f.close();
    invalidateHomeViewsForRef(m_container);
    // Measured again and not taken from db, as the database file may have changed size since then.
    const qint64 dbNow = QFileInfo(m_dirs.documents() + "/velkaris.db").size();
    EXPECT_EQ(syncWait(awaitProviderData(m_container, totalStorageSizeProvider)), dbNow + 1000);
}

TEST_F(HomeData, InvalidationRaisesTheProofEpochOnlyForProofChanges) {
    auto epoch = m_container.read(proofPanelRefreshEpochProvider);
    // Without the second argument the change is taken to concern no proofs and the epoch stays 0;
    // the two calls that pass true each add one.
    invalidateHomeViewsForRef(m_container);
    EXPECT_EQ(epoch->state(), 0);
    invalidateHomeViewsForRef(m_container, true);
    invalidateHomeViewsForRef(m_container, true);
    EXPECT_EQ(epoch->state(), 2);
}

TEST_F(HomeData, RefreshKeepsTheRowsOnScreenAndEndsWithAForcedInboxCheck) {
    const auto a = add("alpha");
    auto owner = std::make_unique<QObject>();
    auto* watch = watchProvider(m_container, homeFilteredEntriesProvider, owner.get(), [] {});
    ASSERT_TRUE(waitUntil([&] { return watch->value()->state().hasValue(); }));

    bool sawLoadingWithoutRows = false;
    // A second watch on the same provider looks at every state it is told of. A loading state is
    // fine as long as it still shows the rows from before.
    watchProvider(m_container, homeFilteredEntriesProvider, owner.get(), [&] {
        const auto& s = m_container.read(homeFilteredEntriesProvider)->state();
        if (!s.showsValue() && !s.hasError()) sawLoadingWithoutRows = true;
    });
    syncWait(refreshHomeViews(m_container));
    EXPECT_EQ(m_inbox->ticks, (QList<bool>{true}));
    EXPECT_FALSE(sawLoadingWithoutRows);
    pumpEvents(0);
    EXPECT_EQ(idsOf(*watch->value()->state().value()), (std::vector<std::int64_t>{a}));
}

TEST_F(HomeData, RefreshFailsWhenTheStoreCannotBeReadButDiscardsAllTheSame) {
    add("alpha");
    syncWait(awaitProviderData(m_container, homeFilteredEntriesProvider));
    // Reading the entries needs this table, so the reads made before succeeded and the one made by
    // the refresh has to fail.
    sql([](SqlConnection& c) { c.exec("DROP TABLE entry_tags"); });
    EXPECT_ANY_THROW(syncWait(refreshHomeViews(m_container)));
    // The failure ends the refresh before it gets to the inbox, so no check was recorded.
    EXPECT_TRUE(m_inbox->ticks.isEmpty());
    // Both providers are gone although the refresh threw, so the next read starts anew and does
    // not get the rows from before.
    EXPECT_FALSE(m_container.exists(homeFilteredEntriesProvider));
    EXPECT_FALSE(m_container.exists(allEntriesProvider));
}

} // namespace
