/*
 * Runs the mind board's providers on a real database file in a temporary directory, with clock,
 * preferences and attachment storage replaced through the container. Tests write through the
 * repositories, then await a provider and compare what it derived, or pump events to see whether
 * an open provider follows by itself. Overrides are set before the first read, and each test with
 * a container disposes it before closing the database worker that its providers use. The last two
 * tests need no container: they call the activity rule and the search for a card's background
 * directly.
 */
#include "core/database/app_database.h"
#include "core/di/async_data_await.h"
#include "core/di/provider_watch.h"
#include "core/entry/entries_repository.h"
#include "core/settings/preference_store.h"
#include "features/topic_graph/data/topic_graph_data_provider.h"
#include "features/topics/data/mindboard_providers.h"
#include "features/topics/data/mindboard_show_all_topics_notifier.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// Keeps the order of the list, so the comparisons below check the sorting as well.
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
    // The write is held back and not awaited yet, so the next check sees the state while the write
    // may still be pending. A switch bound to this state does not have to wait for the store.
    auto write = notifier->setShowAll(true);
    EXPECT_TRUE(notifier->state());
    syncWait(std::move(write));
    EXPECT_EQ(prefs->getBool(MindboardShowAllTopicsNotifier::kKey), true);
    // A new notifier on the same store reads the value again, which shows that the flag was stored
    // and not just held by the first one.
    EXPECT_TRUE(MindboardShowAllTopicsNotifier(prefs).state());
}

TEST(MindboardProviders, TopicListsFollowDismissAndInvalidationRecomputesViews) {
    TempDir dir;
    const QString path = dir.file("board.db");
    // The worker gets a function that opens the connection, not a connection. The opening hook is
    // therefore set before the first query, so that it is in place when the database is opened.
    auto worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
    worker->setOpeningHook(AppDatabase::openingHook());
    ProviderContainer container;
    container.overrideWithValue(databaseProvider, worker);
    container.overrideWithValue<Clock>(clockProvider, std::make_shared<FakeClock>());
    // The topic graph reads the home list, which reads the preferences.
    container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());

    auto topics = container.read(topicsRepositoryProvider);
    const Topic travel = syncWait(topics->createTopic("Travel", {"TRAVEL"}));
    syncWait(topics->createTopic("Cooking", {"COOKING"}));
    EXPECT_EQ(names(syncWait(awaitProviderData(container, allTopicsListProvider))),
              (QStringList{"Cooking", "Travel"}));
    EXPECT_TRUE(syncWait(awaitProviderData(container, dismissedTopicsProvider)).empty());
    // Travel and Cooking have no tag in common, so there is nothing to suggest for merging.
    EXPECT_TRUE(syncWait(awaitProviderData(container, topicMergeSuggestionsProvider)).isEmpty());

    // From here the two lists are not awaited afresh. The test looks at the state of the providers
    // it already has, to show that they follow the database themselves.
    syncWait(topics->dismiss(travel.uid));
    auto visible = container.read(allTopicsListProvider);
    auto dismissed = container.read(dismissedTopicsProvider);
    // Waits up to 200 rounds of 10 ms, about two seconds, for the dismissed list to hold one
    // topic. The update comes through the event loop, so a plain sleep would not let it in.
    for (int i = 0; i < 200 && !(dismissed->state().hasValue() && dismissed->state().value()->size() == 1);
         ++i)
        pumpEvents(10);
    EXPECT_EQ(names(*visible->state().value()), (QStringList{"Cooking"}));
    EXPECT_EQ(names(*dismissed->state().value()), (QStringList{"Travel"}));

    // Both providers are awaited first so that they exist. Otherwise the checks after the
    // invalidation would pass without it having done anything.
    syncWait(awaitProviderData(container, topicGraphDataProvider));
    syncWait(awaitProviderData(container, topicMergeSuggestionsProvider));
    invalidateTopicViews(container);
    EXPECT_FALSE(container.exists(topicGraphDataProvider));
    EXPECT_FALSE(container.exists(topicMergeSuggestionsProvider));
    // The topic list stays, since it follows the database on its own and needs no new start.
    EXPECT_TRUE(container.exists(allTopicsListProvider));
    // The providers go before the worker closes, so that none of them still listens to a closed
    // database.
    container.disposeAll();
    syncWait(worker->close());
}

TEST(MindboardProviders, CardsStatusAndListItemsFromTheCollection) {
    TempDir dir;
    const QString path = dir.file("cards.db");
    auto worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
    worker->setOpeningHook(AppDatabase::openingHook());
    ProviderContainer container;
    container.overrideWithValue(databaseProvider, worker);
    auto clock = std::make_shared<FakeClock>(Instant::systemNow());
    container.overrideWithValue<Clock>(clockProvider, clock);
    container.overrideWithValue(attachmentStorageProvider,
                                std::make_shared<AttachmentStorage>(dir.file("docs")));

    auto entries = container.read(entriesRepositoryProvider);
    auto topics = container.read(topicsRepositoryProvider);
    const Topic travel = syncWait(topics->createTopic("Travel", {"TRAVEL"}));
    // The star is what makes this topic's card a pinned one, with a relevance of at least 1000 and
    // the first place on the board.
    syncWait(topics->setStarred(travel.uid, true));
    // Three entries with the tag TRAVEL: an open one, a private one and one in the trash. The
    // counts and previews below differ because each of these is treated in its own way.
    const auto rome =
        syncWait(entries->addEntry("see https://example.org/rome", {"TRAVEL"}, QStringLiteral("Rome")));
    syncWait(entries->addEntry("secret trip", {"TRAVEL", "PRIVATE"}, QStringLiteral("Hidden")));
    syncWait(entries->addEntry("old", {"TRAVEL", "TRASH"}, std::nullopt));

    const auto cards = syncWait(awaitProviderData(container, mindboardCardsProvider));
    const auto card =
        std::find_if(cards.begin(), cards.end(), [&](const auto& c) { return c.topic.uid == travel.uid; });
    ASSERT_NE(card, cards.end());
    EXPECT_EQ(card - cards.begin(), 0);
    EXPECT_EQ(card->kind, MindboardCardKind::pinned);
    EXPECT_GE(card->relevance, 1000.0);
    EXPECT_EQ(card->entryCount, 2); // the private one counts, the trashed one does not
    // The private entry is counted but not previewed, so the card has two entries and one preview.
    // That difference is what lets the preview list fade out at its end.
    ASSERT_EQ(card->previewEntries.size(), 1u);
    EXPECT_EQ(card->previewEntries[0].entry.title, QStringLiteral("Rome"));
    // The address is picked out of the running text of the entry, without the word before it.
    EXPECT_EQ(card->backgroundLinkUrl, QStringLiteral("https://example.org/rome"));
    EXPECT_FALSE(card->backgroundImagePath.has_value());
    EXPECT_TRUE(card->lastEditedAt.has_value());
    EXPECT_FALSE(card->lastViewedAt.has_value());

    const auto status = syncWait(awaitProviderData(container, mindboardStatusProvider));
    // The timeline covers 90 days with the current one last. Its total is 2, as the trashed entry
    // is left out here too.
    ASSERT_EQ(status.timeline.days.size(), 90u);
    EXPECT_EQ(status.timeline.days.back().totalEntries, 2);
    EXPECT_EQ(status.diversity.days.back().topicCount, static_cast<int>(cards.size()));

    // A topic without tags matches no entry. It still appears in the list of topics, with a count
    // of 0 and no edit time, but it gets no card on the board, as the check after the invalidation
    // shows.
    const Topic empty = syncWait(topics->createTopic("Empty", {}));
    const auto items = syncWait(awaitProviderData(container, topicListItemsProvider));
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].topic.uid, travel.uid);
    EXPECT_EQ(items[0].entryCount, 2);
    const auto emptyItem =
        std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.topic.uid == empty.uid; });
    ASSERT_NE(emptyItem, items.end());
    EXPECT_EQ(emptyItem->entryCount, 0);
    EXPECT_FALSE(emptyItem->lastEditedAt.has_value());

    // The invalidated providers are gone until the next read, which derives them anew with the
    // topic added in the meantime.
    invalidateTopicViews(container);
    EXPECT_FALSE(container.exists(mindboardCardsProvider));
    EXPECT_FALSE(container.exists(topicListItemsProvider));
    const auto again = syncWait(awaitProviderData(container, mindboardCardsProvider));
    EXPECT_TRUE(
        std::none_of(again.begin(), again.end(), [&](const auto& c) { return c.topic.uid == empty.uid; }));

    // A picture added to an entry becomes its card's background.
    const QString picture = container.read(attachmentStorageProvider)->resolve("rome.png");
    // Saving an image does not create folders, so the storage folder has to be made first.
    QDir().mkpath(QFileInfo(picture).absolutePath());
    QImage drawn(8, 8, QImage::Format_RGB32);
    drawn.fill(Qt::yellow);
    ASSERT_TRUE(drawn.save(picture, "PNG"));
    // The row stores the name relative to the storage, while the card carries the full path. The
    // file is written before the row because a picture that does not exist is passed over.
    syncWait(entries->insertAttachment(rome, "rome.png", "image", "image/png", "rome.png", 1));
    invalidateTopicViews(container);
    const auto pictured = syncWait(awaitProviderData(container, mindboardCardsProvider));
    ASSERT_FALSE(pictured.empty());
    // The entry still has its link, but the picture takes its place as the background.
    EXPECT_EQ(pictured[0].backgroundImagePath, picture);
    container.disposeAll();
    syncWait(worker->close());
}

TEST(MindboardProviders, TheOpenBoardDerivesAgainAfterEverySaveButNotAfterItsOwnWrites) {
    TempDir dir;
    const QString path = dir.file("follow.db");
    auto worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
    worker->setOpeningHook(AppDatabase::openingHook());
    ProviderContainer container;
    container.overrideWithValue(databaseProvider, worker);
    container.overrideWithValue<Clock>(clockProvider, std::make_shared<FakeClock>(Instant::systemNow()));
    container.overrideWithValue(attachmentStorageProvider, std::make_shared<AttachmentStorage>(dir.file("docs")));
    auto entries = container.read(entriesRepositoryProvider);
    // Ten entries with ten different tags: no tag occurs twice, so no topic forms and the board
    // starts out empty.
    for (int i = 0; i < 10; ++i)
        syncWait(entries->addEntry(QStringLiteral("note %1").arg(i), {QStringLiteral("P%1").arg(i)}, std::nullopt));

    // The board is open: something listens to its cards.
    QObject board;
    int builds = 0;
    // The watch is tied to the board object and keeps the provider in use, as an open window
    // would. Every change it reports raises the count that the end of the test relies on.
    watchProvider(container, mindboardCardsProvider, &board, [&] { ++builds; });
    EXPECT_TRUE(syncWait(awaitProviderData(container, mindboardCardsProvider)).empty());

    // Ten saves that together form two topics, as a person makes them.
    for (int i = 0; i < 5; ++i)
        syncWait(entries->addEntry(QStringLiteral("trip %1").arg(i), {"TRAVEL", "FOOD", "TRIP"}, std::nullopt));
    // TRAVEL, FOOD and TRIP always occur together and make one topic, CODE makes the other, hence
    // the two cards expected below.
    for (int i = 0; i < 5; ++i)
        syncWait(entries->addEntry(QStringLiteral("code %1").arg(i), {"CODE"}, std::nullopt));
    auto cards = container.read(mindboardCardsProvider);
    // Takes the provider by reference, so it sees the one that the loop reads again. A state that
    // is still loading does not count, even if it carries the cards from before.
    const auto hasTopics = [&] {
        const auto& state = cards->state();
        return state.hasValue() && !state.isLoading() && state.value()->size() == 2;
    };
    for (int i = 0; i < 500 && !hasTopics(); ++i) {
        pumpEvents(10);
        // Read again in each round, because a new derivation may put another provider in place of
        // the one held here.
        cards = container.read(mindboardCardsProvider);
    }
    ASSERT_TRUE(hasTopics()) << "the cards follow the saves without a restart";

    // Its own writes (the topics and their hidden sync entry) set off no
    // further derivation: the cards settle.
    for (int i = 0; i < 50; ++i)
        pumpEvents(10);
    // The first 50 rounds, about half a second, let the last derivation finish. After that the
    // count has to stand still for about a second; if the board's own writes set off a derivation,
    // each one would write again and the count would keep growing.
    const int settled = builds;
    for (int i = 0; i < 100; ++i)
        pumpEvents(10);
    EXPECT_EQ(builds, settled);
    container.disposeAll();
    syncWait(worker->close());
}

// A topic is active through one of three signs: it was opened within 45 days, an entry was viewed
// within 45 days, or two entries were edited within 30 days.
TEST(MindboardProviders, RecentActivityRule) {
    const Instant now = Instant::fromSeconds(1780000000);
    const auto daysAgo = [now](int d) { return now.plusSeconds(-std::int64_t(d) * 86400); };
    // The view count follows from whether a view time is given, so the two values cannot
    // contradict each other.
    const auto entry = [](Instant updated, std::optional<Instant> viewed = std::nullopt) {
        return TopicSourceEntry{1, {"A"}, updated, viewed ? 1 : 0, viewed};
    };
    // Each limit is tested on both sides, and the last day still counts: 45 days is active, 46 is
    // not. Two edits 30 and 2 days ago are enough, although the topic was opened 46 days ago; with
    // edits 30 and 31 days ago just one lies within the limit. A time in the future counts as
    // recent.
    const struct {
        const char* name;
        std::vector<TopicSourceEntry> entries;
        std::optional<Instant> opened;
        bool active;
    } cases[] = {
        {"opened 45 days ago", {}, daysAgo(45), true},
        {"opened 46 days ago", {}, daysAgo(46), false},
        {"opened in the future", {}, now.plusSeconds(3600), true},
        {"one view 45 days ago", {entry(daysAgo(400), daysAgo(45))}, daysAgo(46), true},
        {"one view 46 days ago", {entry(daysAgo(400), daysAgo(46))}, std::nullopt, false},
        {"one edit 30 days ago", {entry(daysAgo(30))}, std::nullopt, false},
        {"two edits within 30 days", {entry(daysAgo(30)), entry(daysAgo(2))}, daysAgo(46), true},
        {"second edit 31 days ago", {entry(daysAgo(30)), entry(daysAgo(31))}, std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_hasRecentActivity(c.entries, c.opened, now), c.active) << c.name;
}

TEST(MindboardProviders, BackgroundPrefersAnyExistingImageOverTheBestLink) {
    TempDir dir;
    const QString path = dir.file("bg.db");
    auto worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
    worker->setOpeningHook(AppDatabase::openingHook());
    auto entries = std::make_shared<EntriesRepository>(worker, std::make_shared<FakeClock>());
    auto storage = std::make_shared<AttachmentStorage>(dir.file("docs"));
    // Writes the file and returns its name, so a call can stand in the place of the path when the
    // attachment row is added. The default content "x" makes a file that exists but is no picture.
    const auto store = [&](const QString& name, const QByteArray& bytes = "x") {
        const QString file = storage->resolve(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return name;
    };
    // A real PNG of 8 by 8 pixels, for the one attachment that a card can draw.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(&buffer, "PNG");
    }

    // As the editor stores a typed link: escaped, and read without the escapes.
    const auto best = syncWait(entries->addEntry("https://example\\.org/best", {"A"}, std::nullopt));
    const auto second = syncWait(entries->addEntry("https://example.org/second", {"A"}, std::nullopt));
    const auto third = syncWait(entries->addEntry("plain", {"A"}, std::nullopt));
    QHash<std::int64_t, EntryWithTags> byId;
    for (const auto& row : syncWait(entries->getAllEntriesWithTags()))
        byId.insert(row.entry.id, row);
    // Best entry first. The search goes by this order and not by the ids or by the order in the
    // hash.
    const std::vector<std::int64_t> ranked{best, second, third};
    // Searches anew on each call, so the same call shows the effect of the attachments added in
    // between.
    const auto find = [&] {
        return syncWait(findMindboardBackgroundSources(entries, storage, byId, ranked));
    };

    EXPECT_EQ(find(), (MindboardBackgroundSource{std::nullopt, "https://example.org/best"}));
    // A missing file and an SVG named only by its MIME type do not count.
    syncWait(entries->insertAttachment(best, "gone.png", "image", "image/png", "gone.png", 1));
    syncWait(entries->insertAttachment(second, "d.svg", "file", "image/svg+xml", store("d.svg"), 1));
    EXPECT_EQ(find(), (MindboardBackgroundSource{std::nullopt, "https://example.org/best"}));
    // Nor does what the card cannot draw, whatever its kind says: an SVG, or
    // a file that is no picture at all. The link then lends the picture.
    syncWait(entries->insertAttachment(third, "p.svg", "image", "image/svg+xml",
                                       store("p.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), 1));
    // Kind, name and MIME type all say PNG, but the file holds a single letter. The check has to
    // look into the file to turn it down.
    syncWait(entries->insertAttachment(third, "q.png", "image", "image/png", store("q.png"), 1));
    EXPECT_EQ(find(), (MindboardBackgroundSource{std::nullopt, "https://example.org/best"}));
    // A real picture does, even on a worse ranked entry.
    syncWait(entries->insertAttachment(third, "r.png", "image", "image/png", store("r.png", png), 1));
    // A source holds either a picture or a link. The picture belongs to the entry ranked last and
    // still wins, and the link is left empty.
    EXPECT_EQ(find(), (MindboardBackgroundSource{storage->resolve("r.png"), std::nullopt}));
    // Given the entries that have attachment rows, the others are not asked.
    const auto findAmong = [&](QSet<std::int64_t> attached) {
        return syncWait(findMindboardBackgroundSources(entries, storage, byId, ranked, attached));
    };
    // The third entry has the picture but is not in the set, so its attachments are not looked up
    // and the link is used. A caller has to pass every entry that has attachment rows, or pictures
    // are missed.
    EXPECT_EQ(findAmong({best, second}),
              (MindboardBackgroundSource{std::nullopt, "https://example.org/best"}));
    // With the third entry in the set, the result is the same as without any set.
    EXPECT_EQ(findAmong({best, second, third}),
              (MindboardBackgroundSource{storage->resolve("r.png"), std::nullopt}));
    syncWait(worker->close());
}
