// The mind board page and the topic list screen on a real database: cards,
// their actions with the notice's Undo, show-all mode with the dismissed
// topics, the empty state, and the list with its merge flow.

#include "core/database/app_database.h"
#include "core/di/async_data_await.h"
#include "core/entry/entries_repository.h"
#include "core/settings/preference_store.h"
#include "core/attachments/attachment_storage.h"
#include "features/topics/data/mindboard_providers.h"
#include "features/topics/data/mindboard_show_all_topics_notifier.h"
#include "features/topics/presentation/dismissed_topics_section.h"
#include "features/topics/presentation/mindboard_status_strip.h"
#include "features/topics/presentation/mindboard_view.h"
#include "features/topics/presentation/topic_card.h"
#include "features/topics/presentation/topic_list_screen.h"
#include "features/topics/presentation/topic_merge_dialog.h"
#include "platform/platform_motion.h"
#include "shared/widgets/app_snack_bar.h"

#include "support/test_support.h"
#include "support/widget_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// Drives the mind board page, the topic list and single topic cards against a database file in a
// temporary directory, with clock, preferences, attachments and motion setting replaced in a
// provider container. A test usually fills the database through the repositories, builds a widget
// on the same container and runs the event loop until the widget shows the result. Clicks go the
// other way, from a button to the stored data and back to the widget. Where a test changes topics
// directly after a view has read them, it calls invalidateTopicViews before expecting views to
// follow. The current notice is reached statically, so it is cleared around every test.
class MindboardScreens : public ::testing::Test {
protected:
    void SetUp() override {
        const QString path = m_dir.file("board.db");
        // The worker gets a function that opens the file rather than an open connection; the path
        // is captured by value because the local variable ends with SetUp.
        m_worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        m_worker->setOpeningHook(AppDatabase::openingHook());
        m_prefs = PreferenceStore::open(m_dir.file("prefs.json"));
        // The overrides are all in place before a test first reads a provider, so the repositories
        // and widgets are built on these replacements.
        m_container.overrideWithValue(sharedPreferencesProvider, m_prefs);
        m_container.overrideWithValue(databaseProvider, m_worker);
        // The clock starts at the real present, which fits the list's expected subtitle "Edited
        // today".
        m_container.overrideWithValue<Clock>(clockProvider,
                                             std::make_shared<FakeClock>(Instant::systemNow()));
        m_container.overrideWithValue(attachmentStorageProvider,
                                      std::make_shared<AttachmentStorage>(m_dir.file("docs")));
        m_container.overrideWithValue<PlatformMotion>(platformMotionProvider, m_motion);
        // A notice left from earlier would satisfy the waits for currentBanner() before the action
        // under test had done anything.
        AppSnackBar::hideCurrent();
    }
    void TearDown() override {
        AppSnackBar::hideCurrent();
        // The providers go before the database they use is closed, and syncWait holds the test
        // until the closing is done.
        m_container.disposeAll();
        syncWait(m_worker->close());
    }

    std::shared_ptr<EntriesRepository> entries() { return m_container.read(entriesRepositoryProvider); }
    std::shared_ptr<TopicsRepository> topics() { return m_container.read(topicsRepositoryProvider); }
    // Each entry is awaited before the next is added, so they are stored in order, with titles
    // numbered from 0: "Trip " with n = 6 gives "Trip 0" to "Trip 5".
    void addEntries(int n, const QStringList& tags, const QString& title) {
        for (int i = 0; i < n; ++i)
            syncWait(entries()->addEntry(QStringLiteral("note"), tags, title + QString::number(i)));
    }
    // Five groups of tags that the derivation turns into five topics (with
    // fewer groups every tag would be too broad to make a topic).
    void fiveTopics() {
        // Six entries per group make 30, so each tag sits on 6 of 30, a fifth. Four groups would
        // raise that to 6 of 24, a quarter. The tests also rely on the six, which is the count on
        // every card's badge.
        addEntries(6, {"TRAVEL", "ITALY"}, "Trip ");
        addEntries(6, {"COOKING", "PASTA"}, "Recipe ");
        addEntries(6, {"RUNNING", "FITNESS"}, "Run ");
        addEntries(6, {"GARDEN", "PLANTS"}, "Garden ");
        addEntries(6, {"BOOKS", "READING"}, "Book ");
    }
    Topic topicNamed(const QString& name) {
        for (const Topic& t : syncWait(topics()->getAllTopics()))
            if (t.name == name)
                return t;
        ADD_FAILURE() << "no topic " << name.toStdString();
        return {};
    }
    // Runs the event loop while it tests the condition again and again, for at most 10 seconds,
    // and gives false on a timeout. Callers assert the result because the lines after it often use
    // a widget that would not exist yet. The condition may run many times, so it should only look
    // and not change anything.
    template <class F> bool waitFor(F f) { return QTest::qWaitFor(f, 10000); }

    // Members are destroyed in reverse order, so the directory, declared first, outlasts the
    // worker, the preferences and the container.
    TempDir m_dir;
    std::shared_ptr<DbWorker> m_worker;
    std::shared_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<FixedPlatformMotion> m_motion = std::make_shared<FixedPlatformMotion>(false);
    ProviderContainer m_container;
};

} // namespace

TEST_F(MindboardScreens, CardsStarDismissAndUndo) {
    fiveTopics();
    MindboardView view(m_container, true, {});
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.cardWidgets().size() == 5; }));
    EXPECT_EQ(view.state(), MindboardView::State::board);
    EXPECT_TRUE(view.statusStrip()->rotationTimer().isActive());
    EXPECT_EQ(view.plan().columns, 4);
    // isVisibleTo asks whether the button would show if the view did, so the answer does not
    // depend on the window really being on screen.
    EXPECT_FALSE(view.allTopicsButton()->isVisibleTo(&view));
    for (TopicCard* card : view.cardWidgets()) {
        EXPECT_NE(card->card().kind, MindboardCardKind::pinned);
        EXPECT_EQ(card->countBadge()->text(), "6");
        EXPECT_EQ(card->countBadge()->toolTip(), "6 entries");
        EXPECT_FALSE(card->mergeButton()->isVisibleTo(card));
        EXPECT_EQ(card->starButton()->toolTip(), "Star topic");
    }
    // The uid and name are copied out of the card because its widget may be replaced or removed by
    // the actions below. From here on the card is looked up by uid each time, also within the
    // waits.
    const QString uid = view.cardWidgets().front()->card().topic.uid;
    const QString name = view.cardWidgets().front()->card().topic.name;

    view.cardWidget(uid)->starButton()->click();
    ASSERT_TRUE(waitFor([&] {
        TopicCard* c = view.cardWidget(uid);
        return c && c->card().kind == MindboardCardKind::pinned;
    }));
    EXPECT_EQ(view.cardWidget(uid)->kindLabel(), "Pinned");
    EXPECT_EQ(view.cardWidget(uid)->starButton()->toolTip(), "Remove star");
    view.cardWidget(uid)->starButton()->click();
    // The card must still exist as well as lose its pinned kind: taking the star away may not
    // remove the topic from the board.
    ASSERT_TRUE(waitFor([&] {
        TopicCard* c = view.cardWidget(uid);
        return c && c->card().kind != MindboardCardKind::pinned;
    }));

    view.cardWidget(uid)->dismissButton()->click();
    // The card's disappearance and the notice are awaited together, since either may come first
    // and the next line uses the banner.
    ASSERT_TRUE(waitFor([&] { return view.cardWidget(uid) == nullptr && AppSnackBar::currentBanner(); }));
    EXPECT_EQ(AppSnackBar::currentBanner()->message(), "\"" + name + "\" is no longer shown.");
    // One dismissed topic is more to show: "All topics" appears.
    ASSERT_TRUE(waitFor([&] { return view.allTopicsButton()->isVisibleTo(&view); }));
    // The action button is the notice's Undo. The topic's card has to return, and with nothing
    // dismissed any more the "All topics" button has to go.
    AppSnackBar::currentBanner()->actionButton()->click();
    ASSERT_TRUE(waitFor([&] { return view.cardWidget(uid) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return !view.allTopicsButton()->isVisibleTo(&view); }));
}

TEST_F(MindboardScreens, ShowAllListsDismissedTopicsAndCollapsesOnce) {
    fiveTopics();
    // This first view serves only to find a topic to dismiss. It is never shown, yet its cards
    // still load.
    MindboardView probe(m_container, false, {});
    ASSERT_TRUE(waitFor([&] { return probe.cardWidgets().size() == 5; }));
    // The topic is whichever one the last card holds, and the rest of the test goes by its uid
    // alone.
    const Topic cooking = probe.cardWidgets().back()->card().topic;
    syncWait(topics()->dismiss(cooking.uid));
    // The dismissal went straight to the repository, so the views are told here to read their
    // topics again.
    invalidateTopicViews(m_container);

    MindboardView view(m_container, true, {});
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(waitFor(
        [&] { return view.cardWidgets().size() == 4 && view.allTopicsButton()->isVisibleTo(&view); }));
    EXPECT_FALSE(view.isShowAllMode());
    // The board was planned again 44 lower for the button.
    const double area = view.boardScroll()->viewport()->height();
    // The cell height is the smaller of two limits: the viewport's height less 44, and 1.25 times
    // the cell width. With a viewport 600 high and cells 200 wide, for example, that is the
    // smaller of 556 and 250, so 250.
    EXPECT_NEAR(view.plan().cellHeight, std::min(area - 44, 1.25 * view.plan().cellWidth), 0.5);

    view.allTopicsButton()->click();
    ASSERT_TRUE(waitFor([&] { return view.isShowAllMode(); }));
    // The mode is stored as well as shown. A missing key counts as false, so the check fails if
    // nothing was written.
    EXPECT_TRUE(m_prefs->getBool(MindboardShowAllTopicsNotifier::kKey).value_or(false));
    ASSERT_NE(view.dismissedSection(), nullptr);
    EXPECT_TRUE(view.dismissedSection()->isVisibleTo(&view));
    EXPECT_TRUE(view.dismissedSection()->isExpanded());
    EXPECT_EQ(view.dismissedSection()->countText(), "1");
    ASSERT_NE(view.dismissedSection()->showAgainButton(cooking.uid), nullptr);

    // Pressing twice runs one collapse (scrolling back to the top first).
    QScrollBar* bar = view.boardScroll()->verticalScrollBar();
    // Without something to scroll, the later check that the bar is back at 0 would pass whatever
    // the collapse did.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    view.collapseButton()->click();
    // The collapse begins within the click itself, before the event loop runs again, and disables
    // the button at once. click() does nothing on a disabled button, so the second press cannot
    // start another collapse.
    EXPECT_TRUE(view.isCollapsing());
    EXPECT_FALSE(view.collapseButton()->isEnabled());
    view.collapseButton()->click();
    // Both conditions are needed: the mode must have ended and the collapse must have finished
    // before the scroll position is read.
    ASSERT_TRUE(waitFor([&] { return !view.isShowAllMode() && !view.isCollapsing(); }));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(m_container.read(mindboardShowAllTopicsProvider)->state());

    // "Show again" brings the topic back to the board, and says so.
    view.allTopicsButton()->click();
    ASSERT_TRUE(waitFor([&] { return view.isShowAllMode(); }));
    view.dismissedSection()->showAgainButton(cooking.uid)->click();
    ASSERT_TRUE(waitFor([&] { return view.cardWidget(cooking.uid) != nullptr; }));
    // Nothing more to show: show-all ends by itself.
    ASSERT_TRUE(waitFor([&] { return !m_container.read(mindboardShowAllTopicsProvider)->state(); }));
    EXPECT_FALSE(view.isShowAllMode());
}

TEST_F(MindboardScreens, EmptyBoardShowsRecentEntriesAndOpensTheList) {
    syncWait(entries()->addEntry("Call the plumber", {}, std::nullopt));
    syncWait(entries()->addEntry("letter", {"DRAFT"}, QStringLiteral("Draft letter")));
    syncWait(entries()->addEntry("secret", {"PRIVATE"}, QStringLiteral("Diary")));
    syncWait(entries()->addEntry("gone", {"TRASH"}, QStringLiteral("Old")));
    // With no title, the row takes the text's first line. Here that line is empty, so the row
    // shows "…" instead.
    syncWait(entries()->addEntry("\nafter an empty line", {}, std::nullopt));
    int opened = 0;
    MindboardView view(m_container, true, [&] { ++opened; });
    view.resize(900, 700);
    view.show();
    // The empty state alone is not enough to wait for, as the recent rows may arrive after it.
    ASSERT_TRUE(waitFor(
        [&] { return view.state() == MindboardView::State::empty && !view.recentRowTitles().isEmpty(); }));
    // Three of the five entries are listed, the last added first. Those tagged PRIVATE and TRASH
    // are left out, while DRAFT stays.
    EXPECT_EQ(view.recentRowTitles(), (QStringList{QStringLiteral("…"), "Draft letter", "Call the plumber"}));
    EXPECT_TRUE(view.recentMessage().isEmpty());
    view.openListButton()->click();
    EXPECT_EQ(opened, 1);
}

TEST_F(MindboardScreens, EmptyBoardWithoutEntriesSaysSo) {
    MindboardView view(m_container, true, {});
    ASSERT_TRUE(waitFor(
        [&] { return view.state() == MindboardView::State::empty && !view.recentMessage().isEmpty(); }));
    // The message and the rows exclude each other: the test above has rows and no message, this
    // one a message and no rows.
    EXPECT_EQ(view.recentMessage(), "No entries yet.");
    EXPECT_TRUE(view.recentRowTitles().isEmpty());
}

TEST_F(MindboardScreens, TopicListRowsDismissedSectionAndMerge) {
    const Topic a = syncWait(topics()->createTopic("Alpha", {"ALPHA"}));
    const Topic b = syncWait(topics()->createTopic("Beta", {"BETA"}));
    const Topic c = syncWait(topics()->createTopic("Gamma", {"GAMMA"}));
    syncWait(topics()->dismiss(a.uid));
    syncWait(topics()->dismiss(b.uid));
    syncWait(topics()->dismiss(c.uid));
    {
        // No visible topics but dismissed ones: the text above the collapsed section.
        TopicListScreen screen(m_container);
        // Dismissed topics alone are enough for the list state, because their section needs a
        // place.
        ASSERT_TRUE(waitFor(
            [&] { return screen.state() == TopicListScreen::State::list && screen.dismissedSection(); }));
        syncWait(topics()->restore(c.uid));
        invalidateTopicViews(m_container);
        // The same screen must follow the change: the restored topic becomes a row, and the text
        // about having no topics goes until it is dismissed again.
        ASSERT_TRUE(waitFor([&] { return screen.rowTitles() == QStringList{"Gamma"}; }));
        EXPECT_FALSE(screen.showsNoTopicsText());
        syncWait(topics()->dismiss(c.uid));
        invalidateTopicViews(m_container);
        ASSERT_TRUE(waitFor(
            [&] { return screen.rowTitles().isEmpty() && screen.dismissedSection()->topics().size() == 3; }));
        EXPECT_TRUE(screen.showsNoTopicsText());
        // The section starts collapsed here, whereas the board in show-all mode has it expanded.
        EXPECT_FALSE(screen.dismissedSection()->isExpanded());
        EXPECT_EQ(screen.dismissedSection()->countText(), "3");
    }
    syncWait(topics()->restore(a.uid));
    syncWait(topics()->restore(b.uid));
    syncWait(topics()->setStarred(a.uid, true));
    // The entries are not assigned to a topic. They count for Alpha through the shared tag, which
    // gives its "2 entries", while Beta has none.
    syncWait(entries()->addEntry("one", {"ALPHA"}, std::nullopt));
    syncWait(entries()->addEntry("two", {"ALPHA"}, std::nullopt));

    invalidateTopicViews(m_container);
    TopicListScreen screen(m_container);
    // Two rows, not three: Gamma was dismissed again above and stays so.
    ASSERT_TRUE(waitFor([&] { return screen.rowTitles().size() == 2; }));
    EXPECT_EQ(screen.rowTitles(), (QStringList{"Alpha", "Beta"})); // starred first
    EXPECT_EQ(screen.rowSubtitles().front(), "2 entries · Edited today");
    EXPECT_EQ(screen.rowSubtitles().back(), "No entries");
    // An unstarred row ends in a chevron, and a starred one has the star in its place.
    EXPECT_EQ(screen.rowTrailing(b.uid), QStringList{"chevron"});
    EXPECT_EQ(screen.rowTrailing(a.uid), QStringList{"star"}); // no offer: no merge button
}

TEST_F(MindboardScreens, MergeButtonOnlyWithAnOfferAndTheDialogFlow) {
    const Topic a = syncWait(topics()->createTopic("Alpha", {"ALPHA"}));
    const Topic b = syncWait(topics()->createTopic("Alpha notes", {"ALPHA", "NOTES"}));
    syncWait(topics()->setStarred(a.uid, true));
    // The offer names the starred topic, then the uids to merge with that topic among them, then
    // the names of the others, which the dialog's message quotes.
    const TopicMergeSuggestion offer{a.uid, QStringList{a.uid, b.uid}, {"Alpha notes"}};
    // The real search for suggestions is replaced by this one offer, keyed by the starred topic's
    // uid. It comes back unchanged however often the provider is built, so after the merge the
    // test looks at the stored topics and not at the offer.
    m_container.overrideWith(topicMergeSuggestionsProvider, [offer](Ref& ref) {
        return FutureProvider<TopicMergeSuggestions>::build(
            ref, [offer](Ref&) -> QCoro::Task<TopicMergeSuggestions> {
                TopicMergeSuggestions map;
                map.insert(offer.starredUid, offer);
                co_return map;
            });
    });
    TopicListScreen screen(m_container);
    screen.resize(700, 500);
    screen.show();
    // The star needs no offer, so a second item in the row shows that the offer has arrived.
    ASSERT_TRUE(waitFor([&] { return screen.rowTrailing(a.uid).size() == 2; }));
    EXPECT_EQ(screen.rowTrailing(a.uid), (QStringList{"merge", "star"}));
    EXPECT_EQ(screen.mergeButton(a.uid)->toolTip(), "Merge topics");

    // Cancel changes nothing.
    screen.mergeButton(a.uid)->click();
    ASSERT_TRUE(waitFor([] { return findModal<TopicMergeDialog>() != nullptr; }));
    EXPECT_EQ(findModal<TopicMergeDialog>()->message(),
              "\"Alpha notes\" shares tags with this topic. Merge them into one?");
    EXPECT_EQ(findModal<TopicMergeDialog>()->windowTitle(), "Merge topics?");
    findModal<TopicMergeDialog>()->cancelButton()->click();
    // There is no event to wait for when nothing should happen. The short pause lets the event
    // loop run, so a merge started by mistake could show up in the count.
    QTest::qWait(50);
    EXPECT_EQ(syncWait(topics()->getAllTopics()).size(), 2u);

    screen.mergeButton(a.uid)->click();
    ASSERT_TRUE(waitFor([] { return findModal<TopicMergeDialog>() != nullptr; }));
    findModal<TopicMergeDialog>()->mergeButton()->click();
    ASSERT_TRUE(waitFor([] { return AppSnackBar::currentBanner() != nullptr; }));
    EXPECT_EQ(AppSnackBar::currentBanner()->message(), "Topics merged.");
    const auto left = syncWait(topics()->getAllTopics());
    ASSERT_EQ(left.size(), 1u);
    // The starred topic is the one that survives, under its own uid.
    EXPECT_EQ(left.front().uid, a.uid);

    // A card shows the merge action only when it has an offer.
    MindboardCard card;
    card.topic = a;
    // The topic copy dates from before it was starred, so the card's kind is set by hand.
    card.kind = MindboardCardKind::pinned;
    TopicCard plain(card, {});
    EXPECT_FALSE(plain.mergeButton()->isVisibleTo(&plain));
    int merges = 0;
    // The fourth callback is the merge action. Its presence alone makes the button visible, as the
    // card above is the same but has no callbacks.
    TopicCard offered(card, {{}, {}, {}, [&] { ++merges; }});
    EXPECT_TRUE(offered.mergeButton()->isVisibleTo(&offered));
    offered.mergeButton()->click();
    EXPECT_EQ(merges, 1);
}
