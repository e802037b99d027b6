// One topic on its own screen: the data it loads, the orders of its entry
// list, and the screen's actions with their notices.

#include "core/database/app_database.h"
#include "core/di/async_data_await.h"
#include "core/entry/entries_repository.h"
#include "core/settings/preference_store.h"
#include "core/attachments/attachment_storage.h"
#include "features/topics/data/mindboard_providers.h"
#include "features/topics/data/topic_detail_provider.h"
#include "features/topics/data/topic_entry_sort_mode_notifier.h"
#include "features/topics/data/topic_store.h"
#include "features/topics/presentation/add_topic_tag_dialog.h"
#include "features/topics/presentation/topic_detail_screen.h"
#include "features/topics/presentation/topic_mini_map.h"
#include "platform/platform_motion.h"
#include "shared/widgets/app_snack_bar.h"

#include "support/test_support.h"
#include "support/widget_test_support.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace velkaris;
using namespace velkaris::test;

namespace {

struct Row {
    std::int64_t id;
    std::int64_t created;
    QString label;
    int views;
};

// Takes the rows by value and moves them into the sort, so a test can pass the same const vector
// for one mode after another.
QList<std::int64_t> order(std::vector<Row> rows, TopicEntrySortMode mode) {
    const auto sorted = sortTopicDetailEntries<Row>(
        std::move(rows), mode, [](const Row& r) { return Instant::fromSeconds(r.created); },
        [](const Row& r) { return r.id; }, [](const Row& r) { return r.label; },
        [](const Row& r) { return r.views; });
    QList<std::int64_t> ids;
    for (const Row& r : sorted)
        ids << r.id;
    return ids;
}

class TopicDetail : public ::testing::Test {
protected:
    void SetUp() override {
        const QString path = m_dir.file("detail.db");
        // The lambda keeps its own copy of path, which stays valid however late the worker opens
        // the file.
        m_worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        // Set before the worker is handed to the container, so no provider can query it ahead of
        // the hook.
        m_worker->setOpeningHook(AppDatabase::openingHook());
        m_prefs = PreferenceStore::open(m_dir.file("prefs.json"));
        m_container.overrideWithValue(sharedPreferencesProvider, m_prefs);
        m_container.overrideWithValue(databaseProvider, m_worker);
        // The type is named because m_clock points to a FakeClock while the provider deals in
        // Clock. The motion override below does the same.
        m_container.overrideWithValue<Clock>(clockProvider, m_clock);
        m_container.overrideWithValue(attachmentStorageProvider,
                                      std::make_shared<AttachmentStorage>(m_dir.file("docs")));
        m_container.overrideWithValue<PlatformMotion>(platformMotionProvider,
                                                      std::make_shared<FixedPlatformMotion>());
        // The banner is static and outlives a test; one left over would make banner() report
        // another test's notice.
        AppSnackBar::hideCurrent();
    }
    // Runs after the test body's screens are destroyed, so the static navigator key must let go of
    // the one attached to it. Providers are disposed before the worker closes, since they were
    // given that worker.
    void TearDown() override {
        AppSnackBar::hideCurrent();
        AppSnackBar::navigatorKey.attach(nullptr);
        m_container.disposeAll();
        syncWait(m_worker->close());
    }
    std::shared_ptr<EntriesRepository> entries() { return m_container.read(entriesRepositoryProvider); }
    std::shared_ptr<TopicsRepository> topics() { return m_container.read(topicsRepositoryProvider); }
    // The clock moves after the entry is stored, so entries get distinct times and "newest first"
    // is the reverse of the order of the calls.
    std::int64_t add(const QString& content, const QStringList& tags, std::optional<QString> title = {}) {
        const std::int64_t id = syncWait(entries()->addEntry(content, tags, std::move(title)));
        m_clock->advanceMillis(1000); // each entry a second newer
        return id;
    }
    // Invalidates first, because tests change the database between loads and a value kept from the
    // previous load would hide the change.
    TopicDetailValue load(const QString& uid) {
        m_container.invalidate(topicDetailProvider(uid));
        return syncWait(awaitProviderData(m_container, topicDetailProvider(uid)));
    }
    // Keeps the event loop running while it polls, so queued results and repaints can arrive. It
    // gives false after 10 seconds, hence the ASSERT_TRUE around the calls.
    template <class F> bool waitFor(F f) { return QTest::qWaitFor(f, 10000); }
    // Gives an empty text when no banner is showing, so a comparison fails normally instead of
    // reading through null.
    QString banner() {
        return AppSnackBar::currentBanner() ? AppSnackBar::currentBanner()->message() : QString();
    }

    // Declared first and so destroyed last: the folder outlasts the worker, store and container
    // that use files in it.
    TempDir m_dir;
    std::shared_ptr<DbWorker> m_worker;
    std::shared_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<FakeClock> m_clock = std::make_shared<FakeClock>(Instant::systemNow());
    ProviderContainer m_container;
};

} // namespace

TEST(TopicEntrySorting, OrdersAndTies) {
    const std::vector<Row> rows{
        {3, 100, "banana", 2}, {1, 100, "Apple", 2}, {2, 200, "apple", 3}, {4, 50, "Cherry", 0}};
    EXPECT_EQ(order(rows, TopicEntrySortMode::createdAt),
              (QList<std::int64_t>{2, 1, 3, 4})); // same time: by id
    // Entries 1 and 2 are equal once lower-cased; 1 comes first although 2 is newer.
    EXPECT_EQ(order(rows, TopicEntrySortMode::alphabetical),
              (QList<std::int64_t>{1, 2, 3, 4})); // lower-cased
    EXPECT_EQ(order(rows, TopicEntrySortMode::importance),
              (QList<std::int64_t>{2, 1, 3, 4})); // 3 views first
    // Stored names match exactly, including case. Any other text falls back to createdAt, so a
    // damaged or unknown preference still gives a usable order.
    const struct {
        const char* stored;
        TopicEntrySortMode mode;
    } names[] = {
        {"importance", TopicEntrySortMode::importance}, {"alphabetical", TopicEntrySortMode::alphabetical},
        {"createdAt", TopicEntrySortMode::createdAt},   {"importanceX", TopicEntrySortMode::createdAt},
        {"Importance", TopicEntrySortMode::createdAt},  {"", TopicEntrySortMode::createdAt}};
    for (const auto& n : names)
        EXPECT_EQ(TopicEntrySortModes::fromStored(QString::fromLatin1(n.stored)), n.mode) << n.stored;
    // The typed text is trimmed, compared without regard to case and found anywhere in a tag: "ra"
    // is inside TRAVEL and starts RAIL. Matches keep the order of the given list.
    EXPECT_EQ(AddTopicTagDialog::suggestionsFor({"TRAVEL", "ITALY", "RAIL"}, " ra "),
              (QStringList{"TRAVEL", "RAIL"}));
    QStringList many;
    for (int i = 0; i < 20; ++i)
        many << QStringLiteral("T%1").arg(i);
    // 20 candidates give 12 suggestions: the list is capped.
    EXPECT_EQ(AddTopicTagDialog::suggestionsFor(many, "").size(), 12);
}

TEST_F(TopicDetail, DataFollowsTheTopicItsEntriesAndPrivacy) {
    const Topic travel = syncWait(topics()->createTopic("Travel", {"TRAVEL"}));
    // An unknown uid loads as an absent value, not as an error.
    EXPECT_FALSE(load("no-such-uid").has_value());
    auto empty = load(travel.uid);
    // A topic without entries is still a value, unlike an unknown one; it just has no recency to
    // show.
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->entries.empty());
    EXPECT_FALSE(empty->recency());

    // The private entry ranks first (only the topic's tag) but lends nothing.
    add("secret https://secret.example/a", {"TRAVEL", "PRIVATE"}, QStringLiteral("Secret"));
    add("see https://example.org/rome", {"TRAVEL", "ITALY", "ROME"}, QStringLiteral("Rome"));
    add("old", {"TRAVEL", "TRASH"});
    add("half", {"TRAVEL", "DRAFT"});
    const auto data = load(travel.uid);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->tags, QStringList{"TRAVEL"});
    // Four entries were added and only the trashed one is missing, so privacy does not take an
    // entry off the list; it only stops it from supplying the link.
    ASSERT_EQ(data->entries.size(), 3u); // the trashed entry is not listed, the draft is
    EXPECT_EQ(data->linkUrl, QStringLiteral("https://example.org/rome"));
    EXPECT_FALSE(data->imagePath);
    EXPECT_TRUE(data->recency());

    // Dismissing keeps the topic's row, yet the detail data becomes absent just as for an unknown
    // uid.
    syncWait(topics()->dismiss(travel.uid));
    EXPECT_FALSE(load(travel.uid).has_value());
}

TEST_F(TopicDetail, OpeningsTagsAndNotices) {
    const Topic travel = syncWait(topics()->createTopic("Travel", {"TRAVEL", "ITALY"}));
    add("a", {"TRAVEL"}, QStringLiteral("Rome"));
    add("b", {"TRAVEL", "ITALY"}, QStringLiteral("Milan"));
    {
        // Lives in its own block so that it is gone before the second screen opens; each screen
        // counts as one opening.
        TopicDetailScreen screen(m_container, travel.uid);
        screen.resize(900, 700);
        screen.show();
        ASSERT_TRUE(
            waitFor([&] { return screen.openCount() == 1 && screen.pillTexts().contains("Opened once"); }));
        EXPECT_EQ(screen.title(), "Travel");
        // The order is neither that of createTopic nor by use, as TRAVEL is on both entries and
        // ITALY on one.
        EXPECT_EQ(screen.tagChips(), (QStringList{"ITALY", "TRAVEL"}));
        EXPECT_EQ(screen.pillTexts().mid(0, 2), (QStringList{"2 entries", "2 tags"}));
    }
    TopicDetailScreen screen(m_container, travel.uid);
    screen.resize(900, 700);
    screen.show();
    // Screen-independent notices appear over the root navigator.
    AppSnackBar::navigatorKey.attach(&screen);
    // The count comes from storage: this is a new screen object, but it includes the opening by
    // the first.
    ASSERT_TRUE(waitFor([&] { return screen.pillTexts().contains("Opened 2 times"); }));

    // TODO is reserved: the ordinary tag is added, and the notice says so.
    screen.addTagButton()->click();
    ASSERT_TRUE(waitFor([] { return findModal<AddTopicTagDialog>() != nullptr; }));
    // The field is split at commas, and "rail" ends up as the upper-case tag RAIL.
    findModal<AddTopicTagDialog>()->field()->setText("TODO, rail");
    findModal<AddTopicTagDialog>()->addButton()->click();
    ASSERT_TRUE(waitFor([&] { return screen.tagChips().contains("RAIL"); }));
    EXPECT_EQ(banner(), "TODO is reserved and cannot belong to a topic.");

    screen.addTagButton()->click();
    ASSERT_TRUE(waitFor([] { return findModal<AddTopicTagDialog>() != nullptr; }));
    // Only blanks and commas, so splitting leaves no tag to add.
    findModal<AddTopicTagDialog>()->field()->setText(" , ,");
    findModal<AddTopicTagDialog>()->addButton()->click();
    ASSERT_TRUE(waitFor([&] { return banner() == "Enter at least one tag."; }));

    // Removing a tag, then Undo: back as the user's own member.
    syncWait(screen.removeTag("ITALY"));
    ASSERT_TRUE(waitFor([&] { return !screen.tagChips().contains("ITALY"); }));
    EXPECT_EQ(banner(), "Removed ITALY from this topic.");
    AppSnackBar::currentBanner()->actionButton()->click();
    ASSERT_TRUE(waitFor([&] { return screen.tagChips().contains("ITALY"); }));
    // Starts false, so the check also fails if ITALY is not among the members at all.
    bool manual = false;
    for (const TopicMember& m : syncWait(topics()->getInMembers(travel.uid)))
        if (m.tag == "ITALY")
            manual = m.source == TopicStore::kManual;
    EXPECT_TRUE(manual);
}

TEST_F(TopicDetail, SortModeMiniMapDismissAndGone) {
    QStringList tags;
    for (int i = 0; i < 10; ++i)
        tags << QStringLiteral("T%1").arg(i);
    const Topic big = syncWait(topics()->createTopic("Big", tags));
    // T9 is on three entries, T8 on two, the rest on one.
    add("x", {"T9", "T8", "T0"}, QStringLiteral("B"));
    add("y", {"T9", "T8", "T1"}, QStringLiteral("A"));
    add("z", {"T9", "T2", "T3", "T4", "T5", "T6", "T7"}, QStringLiteral("C"));
    TopicDetailScreen screen(m_container, big.uid);
    screen.resize(900, 700);
    screen.show();
    AppSnackBar::navigatorKey.attach(&screen);
    ASSERT_TRUE(waitFor([&] { return screen.entryTitles().size() == 3; }));
    const auto& nodes = screen.miniMap()->nodes();
    // All ten tags are in use, but the map stops at eight nodes, most used first. T0 to T7 tie
    // with one entry each, so only the first two places are checked.
    ASSERT_EQ(nodes.size(), 8u);
    EXPECT_EQ(nodes[0].tag, "T9");
    EXPECT_EQ(nodes[1].tag, "T8");
    EXPECT_EQ(screen.entryTitles(), (QStringList{"C", "A", "B"})); // newest first

    // Set through the provider, not the screen, so the screen has to follow the change by itself.
    // The check after it opens a second store on the same file, so the choice must already be on
    // disk.
    m_container.read(topicEntrySortModeProvider)->setMode(TopicEntrySortMode::alphabetical);
    ASSERT_TRUE(waitFor([&] { return screen.entryTitles() == QStringList{"A", "B", "C"}; }));
    // Still chosen after a restart: a new notifier reads the stored name.
    EXPECT_EQ(TopicEntrySortModeNotifier(PreferenceStore::open(m_dir.file("prefs.json"))).state(),
              TopicEntrySortMode::alphabetical);

    // Not interested: the topic leaves, the notice's Undo brings it back.
    screen.dismissButton()->click();
    ASSERT_TRUE(waitFor([&] { return banner() == "\"Big\" is no longer shown."; }));
    // The topic is only flagged, not deleted, which is what lets Undo restore it.
    EXPECT_TRUE(syncWait(topics()->getByUid(big.uid))->dismissed);
    // The screen reaches this state because a dismissed topic loads as an absent value.
    ASSERT_TRUE(waitFor([&] { return screen.state() == TopicDetailScreen::State::gone; }));
    EXPECT_EQ(screen.messageText(), "This topic no longer exists.");
    // Undo belongs to the banner and must work although the screen no longer has a topic.
    AppSnackBar::currentBanner()->actionButton()->click();
    ASSERT_TRUE(waitFor([&] { return !syncWait(topics()->getByUid(big.uid))->dismissed; }));
}
