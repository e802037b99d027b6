/*
 * Drives the home screen as a live widget over the fixture's database: choosing and storing the
 * view, the wide and narrow layouts, the entry list with its paging and statistics, the pages of
 * the map tab, and single row tiles on their own. A typical test stores a start view, opens the
 * screen, acts through clicks or provider state, and waits on the event loop before it looks at
 * the widgets. The list builds its rows a part at a time, so tests that need them all call
 * finishBuilding first. The interface language is shared by the whole process and put back by the
 * fixture.
 */
#include "home_data_fixture.h"
#include "support/widget_test_support.h"

#include "core/l10n/app_translations.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/home/data/home_list_show_tags_notifier.h"
#include "core/settings/home_start_view_notifier.h"
#include "features/home/presentation/compact_entry_tile.h"
#include "features/home/presentation/home_bottom_bar.h"
#include "features/home/presentation/home_pill_button.h"
#include "features/home/presentation/home_screen.h"
#include "features/home/presentation/home_sidebar.h"
#include "features/home/presentation/home_view_switcher.h"
#include "features/home/presentation/proof_status_badge.h"
#include "features/home/presentation/recent_entries_list.h"
#include "features/home/presentation/velkaris_sidebar_header.h"
#include "features/home/presentation/map_tab_view.h"
#include "features/home/presentation/tag_frequency_view.h"
#include "features/interest_graph/domain/interest_graph_data.h"
#include "features/interest_graph/presentation/interest_graph_view.h"
#include "features/interest_pulse/presentation/interest_pulse_view.h"
#include "features/wordcloud/presentation/word_cloud_view.h"
#include "features/wordcloud/presentation/word_cloud_canvas.h"
#include "features/mindmap/data/map_representation_notifiers.h"
#include "features/topics/data/topics_repository.h"
#include "shared/graph/graph_canvas.h"
#include "features/todo/data/todo_providers.h"
#include "shared/widgets/entry_tag_chip.h"
#include "shared/widgets/horizontal_pager.h"
#include "shared/widgets/menu_brand_footer.h"
#include "shared/widgets/pull_to_refresh.h"

#include <QPixmapCache>
#include <QProcess>
#include <QStandardPaths>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace velkaris;
using namespace velkaris::test;

namespace {

class HomeScreenTest : public HomeDataTest {
protected:
    void TearDown() override {
        // The screen goes before the language is put back, so it does not have to react to that
        // change while a test is ending.
        m_screen.reset();
        AppTranslations::apply("en");
    }
    // The size is set before the screen is shown, so the first layout is already the one for the
    // wanted width. The reference holds until the next call or the end of the test, as the fixture
    // owns the screen.
    HomeScreen& open(QSize size = {1200, 800}) {
        m_screen = std::make_unique<HomeScreen>(m_container);
        m_screen->resize(size);
        m_screen->show();
        pumpEvents(0);
        return *m_screen;
    }
    // The fallback is no view's name, so a preference that was not written cannot be taken for a
    // stored view.
    QString storedView() const { return m_prefs->stringOr(HomeStartViewNotifier::kKey, "<none>"); }
    void settle() {
        // A move may start on the next turn of the event loop.
        pumpEvents(5);
        // Without the pump before it this could find no animation yet and return at once. After
        // two seconds it gives up without failing, and it is left to the checks that follow to
        // notice.
        waitUntil([&] { return !m_screen->pager()->isAnimating(); }, 2000);
        pumpEvents(10);
    }
    // Null as long as the list page is not there, so waits that use it check the pointer first.
    RecentEntriesList* list() { return qobject_cast<RecentEntriesList*>(m_screen->pageOf(HomeView::list)); }
    // The preference has to be written before the screen is made, because the start view is taken
    // from it. On return the list is past loading, but some of its rows may still be on their way.
    RecentEntriesList& openList(QSize size = {1200, 800}) {
        m_prefs->setString(HomeStartViewNotifier::kKey, "list");
        open(size);
        waitUntil([&] { return list() && list()->state() != RecentEntriesList::State::loading; });
        return *list();
    }
    // `count` entries ten minutes apart, the newest now, their texts made by `content`.
    void addSpacedEntries(int count, const std::function<QString(int)>& content) {
        // Plain SQL in one transaction: quicker than adding hundreds of entries one by one, and
        // free to choose the times.
        sql([&](SqlConnection& c) {
            c.exec("BEGIN");
            const std::int64_t base = Instant::systemNow().seconds();
            for (int i = 0; i < count; ++i) {
                // Each row lies 600 seconds before the last, so content(0) is the newest and comes
                // out at the top of the list.
                c.execute("INSERT INTO entries (content, created_at, updated_at) VALUES (?, ?, ?)",
                          {content(i), base - i * 600, base - i * 600});
            }
            c.exec("COMMIT");
        });
    }
    // Drags sideways across the pager.
    void swipe(int dx) {
        QWidget* target = m_screen->pager();
        const QPoint start(target->width() / 2, target->height() / 2);
        QTest::mousePress(target, Qt::LeftButton, {}, start);
        for (int i = 1; i <= 10; ++i) {
            // The move events are built by hand so that they carry the held left button. There are
            // ten of them, so a swipe of -400 travels 40 pixels at a time, as a real drag would.
            QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx * i / 10, 0)),
                             target->mapToGlobal(QPointF(start + QPoint(dx * i / 10, 0))), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(target, &move);
            pumpEvents(2);
        }
        QTest::mouseRelease(target, Qt::LeftButton, {}, start + QPoint(dx, 0));
        settle();
    }

    std::unique_ptr<HomeScreen> m_screen;
};

TEST_F(HomeScreenTest, OpensOnTheStoredViewAndStoresEveryChange) {
    m_prefs->setString(HomeStartViewNotifier::kKey, "tags");
    auto& screen = open();
    EXPECT_EQ(screen.view(), HomeView::mindmap);
    EXPECT_EQ(screen.pager()->currentPage(), 2);
    // Choosing the view already shown writes nothing.
    screen.sidebar()->switcher()->entryRect(HomeView::mindmap);
    QTest::mouseClick(screen.sidebar()->switcher(), Qt::LeftButton, {},
                      screen.sidebar()->switcher()->entryRect(HomeView::mindmap).center());
    // Still the old spelling: had the click written anything, mindmap would stand here instead.
    EXPECT_EQ(storedView(), "tags");
    QTest::mouseClick(screen.sidebar()->switcher(), Qt::LeftButton, {},
                      screen.sidebar()->switcher()->entryRect(HomeView::list).center());
    EXPECT_EQ(screen.view(), HomeView::list);
    EXPECT_EQ(storedView(), "list");
    // Leaving the map tab moves the pager only after the next frame.
    EXPECT_EQ(screen.pager()->currentPage(), 2);
    settle();
    EXPECT_EQ(screen.pager()->currentPage(), 3);
}

TEST_F(HomeScreenTest, AnimatingAcrossPagesChangesNeitherViewNorStoredValue) {
    m_prefs->setString(HomeStartViewNotifier::kKey, "list");
    auto& screen = open();
    auto notifier = m_container.read(homeStartViewProvider);
    QList<HomeView> written;
    QObject context;
    // Every change is recorded, so a view written for a page merely passed on the way is caught
    // even if a later write replaced it.
    listenTo(notifier.get(), &context, [&] { written << notifier->state(); });
    QSignalSpy pages(screen.pager(), &HorizontalPager::pageChanged);
    screen.goToView(HomeView::board);
    settle();
    // Makes sure the case is really met: from page 3 to page 0, a jump without pages in between
    // would have nothing to hold back.
    EXPECT_GE(pages.count(), 2) << "the animation passed the pages between";
    EXPECT_EQ(written, (QList<HomeView>{HomeView::board}));
    EXPECT_EQ(screen.view(), HomeView::board);
    EXPECT_EQ(storedView(), "board");
}

TEST_F(HomeScreenTest, SwipesTurnPagesExceptOnTheMapTab) {
    auto& screen = open();
    EXPECT_EQ(screen.view(), HomeView::board);
    // Dragging to the left brings on the next page, here from board to cloud.
    swipe(-400);
    EXPECT_EQ(screen.view(), HomeView::cloud);
    EXPECT_EQ(storedView(), "cloud");
    swipe(-400);
    EXPECT_EQ(screen.view(), HomeView::mindmap);
    swipe(-400);
    swipe(400);
    EXPECT_EQ(screen.view(), HomeView::mindmap);
    EXPECT_EQ(screen.pager()->currentPage(), 2);
}

TEST_F(HomeScreenTest, LaysOutByWidthAndKeepsTheViewAcrossResizes) {
    m_prefs->setString(HomeStartViewNotifier::kKey, "cloud");
    // 840 is the smallest width laid out as wide, and the 839 further down the largest that is
    // not.
    auto& screen = open({840, 700});
    EXPECT_TRUE(screen.isWideLayout());
    EXPECT_TRUE(screen.sidebar()->isVisible());
    EXPECT_FALSE(screen.bottomBar()->isVisible());
    screen.resize(839, 700);
    pumpEvents(10);
    EXPECT_FALSE(screen.isWideLayout());
    EXPECT_TRUE(screen.tabBar()->isVisible());
    EXPECT_TRUE(screen.bottomBar()->isVisible());
    EXPECT_FALSE(screen.sidebar()->isVisible());
    EXPECT_EQ(screen.bottomBar()->height(), 64);
    EXPECT_EQ(HomeBottomBar::heightFor(&screen), 64);
    // Cloud is page 1 and has to stay so in either layout; a resize that moved the pager could
    // also overwrite the stored view.
    EXPECT_EQ(screen.pager()->currentPage(), 1);
    screen.resize(1300, 700);
    pumpEvents(10);
    EXPECT_EQ(screen.view(), HomeView::cloud);
    EXPECT_EQ(screen.pager()->currentPage(), 1);
    EXPECT_EQ(storedView(), "cloud");
}

TEST_F(HomeScreenTest, SidebarFormFollowsItsHeight) {
    auto& screen = open({1200, 900});
    HomeSidebar* sidebar = screen.sidebar();
    struct Case {
        int height;
        bool compact;
        bool footer;
    };
    // The heights lie on both sides of the two limits: below 560 the sidebar turns compact, and
    // below 440 it also drops its footer.
    for (const Case& c : {Case{560, false, true}, Case{559, true, true}, Case{440, true, true}, Case{439, true, false}}) {
        screen.resize(1200, c.height);
        pumpEvents(5);
        EXPECT_EQ(sidebar->isCompact(), c.compact) << c.height;
        EXPECT_EQ(sidebar->header()->isCompact(), c.compact) << c.height;
        EXPECT_EQ(sidebar->switcher()->form(),
                  c.compact ? HomeViewSwitcher::Form::icons : HomeViewSwitcher::Form::tiles)
            << c.height;
        EXPECT_EQ(sidebar->showsFooter(), c.footer) << c.height;
        // The same y means the buttons stand side by side, which goes with the compact form; in
        // the full form one is above the other.
        const bool sideBySide = sidebar->searchButton()->y() == sidebar->newButton()->y();
        EXPECT_EQ(sideBySide, c.compact) << c.height;
    }
}

// The first paint may come before the event loop turns again: the sidebar's
// form for its real height must be laid out by then, with the footer at the
// bottom and the buttons at their full height.
TEST_F(HomeScreenTest, TheSidebarIsLaidOutInItsFinalFormWhenFirstShown) {
    // One height for each form: 900 is well above the limit of 560, while 500 is below it but
    // still leaves room for the footer.
    for (const int height : {900, 500}) {
        HomeScreen screen(m_container);
        screen.resize(1200, height);
        screen.show();
        const HomeSidebar* sidebar = screen.sidebar();
        const auto* footer = sidebar->findChild<MenuBrandFooter*>();
        ASSERT_NE(footer, nullptr);
        ASSERT_TRUE(footer->isVisible()) << height;
        EXPECT_FALSE(footer->geometry().intersects(sidebar->header()->geometry())) << height;
        EXPECT_GE(footer->y(), sidebar->newButton()->parentWidget()->geometry().bottom()) << height;
        for (const HomePillButton* b : {sidebar->searchButton(), sidebar->newButton()})
            EXPECT_GE(b->height(), b->sizeHint().height()) << height;
        // Ties the places of the buttons to the form the sidebar reports, so a form that is chosen
        // but not yet laid out fails here.
        EXPECT_EQ(sidebar->searchButton()->y() == sidebar->newButton()->y(), sidebar->isCompact()) << height;
    }
}

TEST_F(HomeScreenTest, AnActiveFilterBringsUpTheListAndResetKeepsIt) {
    add("work note", {"WORK"});
    auto& screen = open();
    EXPECT_FALSE(screen.resetButton()->isVisible());
    HomeSearchFilter f;
    f.query = "   ";
    m_container.read(homeSearchFilterProvider)->setState(f);
    pumpEvents(0);
    EXPECT_EQ(screen.view(), HomeView::board) << "a blank query is no filter";
    f.tags = {"WORK"};
    m_container.read(homeSearchFilterProvider)->setState(f);
    pumpEvents(0);
    EXPECT_EQ(screen.view(), HomeView::list);
    EXPECT_TRUE(screen.resetButton()->isVisible());
    // The same search again, from another view, brings the list up again;
    // the filtered rows are not worked out again for it.
    QTest::mouseClick(screen.sidebar()->switcher(), Qt::LeftButton, {},
                      screen.sidebar()->switcher()->entryRect(HomeView::board).center());
    settle();
    ASSERT_EQ(screen.view(), HomeView::board);
    // Kept to compare identity: the same pointer after the filter is set again shows that the
    // provider was not made anew.
    auto rows = m_container.read(homeFilteredEntriesProvider);
    // The value equals the one already set, and it still has to be announced, or the list would
    // not come up a second time.
    m_container.read(homeSearchFilterProvider)->setState(f);
    pumpEvents(0);
    EXPECT_EQ(screen.view(), HomeView::list);
    EXPECT_EQ(m_container.read(homeFilteredEntriesProvider), rows);
    // The floating button covers nothing of the list's statistics row.
    QWidget* tagsSwitch = nullptr;
    // The switch sits inside the list page and may appear some turns after it, so it is looked up
    // by object name until it is visible.
    ASSERT_TRUE(waitUntil([&] {
        tagsSwitch = screen.findChild<QWidget*>("showTagsSwitch");
        return tagsSwitch && tagsSwitch->isVisible();
    }));
    pumpEvents(0);
    // Brings the switch into the screen's coordinates, since its own position is relative to a
    // parent further in.
    const QRect switchRect(tagsSwitch->mapTo(&screen, QPoint(0, 0)), tagsSwitch->size());
    EXPECT_FALSE(screen.resetButton()->geometry().intersects(switchRect))
        << "reset " << screen.resetButton()->geometry().x() << " switch " << switchRect.x();
    QTest::mouseClick(screen.resetButton(), Qt::LeftButton);
    pumpEvents(0);
    EXPECT_FALSE(m_container.read(homeSearchFilterProvider)->state().isActive());
    EXPECT_FALSE(screen.resetButton()->isVisible());
    EXPECT_EQ(screen.view(), HomeView::list);
}

TEST_F(HomeScreenTest, SwitcherFormsAndLabels) {
    HomeView chosen = HomeView::board;
    HomeViewSwitcher icons(HomeView::cloud, [&](HomeView v) { chosen = v; }, Qt::Horizontal, true, true);
    // No screen lays this switcher out, so it needs a size of its own before entryRect can give
    // places to click on.
    icons.resize(228, icons.sizeHint().height());
    EXPECT_EQ(icons.form(), HomeViewSwitcher::Form::icons);
    QTest::mouseClick(&icons, Qt::LeftButton, {}, icons.entryRect(HomeView::cloud).center());
    EXPECT_EQ(chosen, HomeView::cloud) << "a tap on the selected entry is reported too";
    QTest::mouseClick(&icons, Qt::LeftButton, {}, icons.entryRect(HomeView::list).center());
    EXPECT_EQ(chosen, HomeView::list);
    // The label is worked out at the time of the call, so a change of language shows without
    // making a switcher anew.
    AppTranslations::apply("de");
    EXPECT_EQ(HomeViewSwitcher::label(HomeView::board), "Themen");
    EXPECT_EQ(HomeViewSwitcher::label(HomeView::mindmap), "Graphen");
    AppTranslations::apply("en");
    EXPECT_EQ(HomeViewSwitcher::label(HomeView::cloud), "Cloud");
}

TEST_F(HomeScreenTest, VersionLineShowsVersionPlusBuild) {
    EXPECT_EQ(VelkarisSidebarHeader(false, "1.0.0+1").versionText(), "Version 1.0.0+1");
    // With no version to show yet, an ellipsis takes its place.
    EXPECT_EQ(VelkarisSidebarHeader(true, QString()).versionText(), "Version \u2026");
}

TEST_F(HomeScreenTest, ANewEntryAppearsAtTheTopOfTodayByItself) {
    // Three days back, so this entry cannot stand under the same day header as the note added
    // later.
    add("older", {}, AddEntryOptions{Instant::systemNow().plusSeconds(-3 * 86400), {}, {}, {}});
    auto& screen = open();
    EXPECT_EQ(screen.view(), HomeView::board) << "a first start opens on the topics";
    QTest::mouseClick(screen.sidebar()->switcher(), Qt::LeftButton, {},
                      screen.sidebar()->switcher()->entryRect(HomeView::list).center());
    settle();
    ASSERT_TRUE(waitUntil([&] { return list() && list()->state() == RecentEntriesList::State::list; }));
    const auto id = add("fresh note");
    // The keys mix day headers, marked with #, and entry ids. The header of today comes first, so
    // the new note is at place 1; value gives an empty string while the list is still too short.
    ASSERT_TRUE(waitUntil([&] { return list()->itemKeys().value(1) == QString::number(id); }));
    EXPECT_EQ(list()->itemKeys().value(0), "#TODAY");
}

TEST_F(HomeScreenTest, ListShowsAHundredAtATimeWithShowMore) {
    addSpacedEntries(250, [](int i) { return QString("entry %1").arg(i); });
    auto& l = openList();
    l.finishBuilding();
    // Rows come by the hundred: 100 of 250, then 200, then the last 50, after which neither the
    // button nor the Showing part is left.
    EXPECT_EQ(l.shownCount(), 100);
    EXPECT_EQ(l.showMoreText(), "Show more (100/250)");
    EXPECT_TRUE(l.statsText().contains("Showing 100"));
    l.showMore();
    l.finishBuilding();
    EXPECT_EQ(l.showMoreText(), "Show more (200/250)");
    l.showMore();
    l.finishBuilding();
    EXPECT_EQ(l.shownCount(), 250);
    EXPECT_FALSE(l.hasShowMore());
    EXPECT_FALSE(l.statsText().contains("Showing"));
    // The counts may still be on their way; this brings them in before the text is compared.
    l.countNow();
    EXPECT_TRUE(l.statsText().startsWith("Entries: 250 · Tags: 0 · Total: "));
}

// The row at the top of the view stays there, read from the scroll bar,
// when more rows come, when the store changes and when the row goes.
TEST_F(HomeScreenTest, TheListKeepsItsPlaceAcrossShowMoreAndChanges) {
    addSpacedEntries(250, [](int i) { return QString("entry %1").arg(i); });
    auto& l = openList({1200, 800});
    pumpEvents(10);
    l.finishBuilding();
    // On a loaded machine the calls queued while building may run a turn
    // before the scroll area catches up with them: the place is taken then.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    ASSERT_EQ(l.tiles().size(), 100);
    QScrollBar* bar = l.scrollArea()->verticalScrollBar();
    // The first tile in list order whose lower edge has not passed the scroll position. Tiles and
    // scroll bar measure in the same content coordinates, so the two can be compared directly.
    auto tileAtTop = [&]() -> CompactEntryTile* {
        for (CompactEntryTile* t : l.tiles())
            if (t->QWidget::geometry().bottom() >= bar->value()) return t;
        return nullptr;
    };
    CompactEntryTile* row60 = l.tiles().at(60);
    const std::int64_t id60 = row60->input().row.entry.id;
    // Five pixels into the row and not at its edge, so a list that went back only to the nearest
    // row would be noticed.
    bar->setValue(row60->y() + 5);
    const int before = bar->value();
    ASSERT_EQ(tileAtTop(), row60);

    l.showMore();
    // Checked before any event is handled: the bar must not move even for a moment when more rows
    // are asked for.
    EXPECT_EQ(bar->value(), before) << "of " << bar->maximum();
    ASSERT_NE(tileAtTop(), nullptr);
    // Compared by entry id and not by pointer, because a rebuild may have put another tile in the
    // row's place.
    EXPECT_EQ(tileAtTop()->input().row.entry.id, id60);
    l.finishBuilding();
    pumpEvents(10);
    EXPECT_EQ(bar->value(), before);

    // A new entry above and a rebuild keep the row in view at its place.
    const int offset = tileAtTop()->y() - bar->value();
    add("a fresh note");
    ASSERT_TRUE(waitUntil([&] { return l.totalCount() == 251; }));
    pumpEvents(10);
    ASSERT_NE(tileAtTop(), nullptr);
    EXPECT_EQ(tileAtTop()->input().row.entry.id, id60);
    // The new row above makes the bar's own value grow, so the distance of the row from the top of
    // the view is compared instead. It starts at -5, from the five pixels scrolled into the row.
    EXPECT_NEAR(tileAtTop()->y() - bar->value(), offset, 12);

    // When the row goes, the one below it takes its place.
    const std::int64_t next = l.tiles().at(l.tiles().indexOf(tileAtTop()) + 1)->input().row.entry.id;
    syncWait(repo().moveToTrash(id60));
    ASSERT_TRUE(waitUntil([&] { return l.totalCount() == 250; }));
    pumpEvents(10);
    ASSERT_NE(tileAtTop(), nullptr);
    EXPECT_EQ(tileAtTop()->input().row.entry.id, next);
    EXPECT_NEAR(tileAtTop()->y() - bar->value(), offset, 12);

    // A new filter starts at the top.
    HomeSearchFilter filter;
    filter.query = QString("entry 1");
    m_container.read(homeSearchFilterProvider)->setState(filter);
    // The query matches only part of the 250 entries, so a smaller total shows that the list of
    // the new filter has arrived.
    ASSERT_TRUE(waitUntil([&] { return l.state() == RecentEntriesList::State::list && l.totalCount() < 250; }));
    pumpEvents(10);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(HomeScreenTest, TheListEndsWithItsLastRowAfterAResize) {
    // Rows with chips, built while the window was small, then widened: the
    // scrolling height is that of the rows, with no blank space below.
    for (int i = 0; i < 130; ++i) {
        // Adding 613 keeps the second tag apart from the first: 0 to 129 and 613 to 742 do not
        // meet, so every row has two chips of its own besides the shared one.
        add(QString("Note %1").arg(i), {QString("TAG-%1").arg(i), QString("TAG-%1").arg(i + 613), "SHARED"},
            AddEntryOptions{Instant::systemNow().plusSeconds(-600 * i), {}, {}, {}});
    }
    auto& l = openList({500, 400});
    l.finishBuilding();
    pumpEvents(20);
    m_screen->resize(1400, 900);
    pumpEvents(50);
    l.finishBuilding();
    pumpEvents(20);
    QScrollArea* area = nullptr;
    // The list may hold more than one scroll area; the one meant is visible and has content.
    for (QScrollArea* a : l.findChildren<QScrollArea*>()) {
        if (a->isVisible() && a->widget()) area = a;
    }
    ASSERT_NE(area, nullptr);
    int lastBottom = 0;
    // Only direct children are rows, and hidden ones are skipped because they keep a place that
    // nobody sees and would falsify the lowest edge.
    for (QWidget* w : area->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isVisible()) lastBottom = std::max(lastBottom, w->geometry().bottom());
    }
    ASSERT_TRUE(l.hasShowMore());
    // The rows have to reach past the viewport; otherwise the content would be stretched to fill
    // it, and the space below the last row would say nothing.
    EXPECT_GT(lastBottom, area->viewport()->height());
    EXPECT_LE(area->widget()->height() - lastBottom, 20);
}

TEST_F(HomeScreenTest, AListRebuiltWhileItsRowsAreStillComingShowsNoRowOfTheListBefore) {
    addSpacedEntries(150, [](int i) { return QString(i % 2 ? "odd %1" : "even %1").arg(i); });
    auto& l = openList();
    l.finishBuilding();
    auto shown = [&] {
        QSet<CompactEntryTile*> out;
        // Searches the whole widget tree and not the list's own record, so a tile that the list
        // has forgotten but still shows is found.
        for (auto* t : l.findChildren<CompactEntryTile*>())
            if (!t->isHidden()) out << t;
        return out;
    };
    auto filter = m_container.read(homeSearchFilterProvider);
    // Each list comes before the one before it has all its rows.
    for (const char* query : {"even", "odd", "", "even"}) {
        HomeSearchFilter next;
        if (*query) next.query = QString(query);
        filter->setState(next);
        m_container.flushListeners();
        // Rebuilt in the same turn as the filter changed, so the rows still due for the list
        // before have had no chance to come in.
        l.rebuildNow();
        const QList<CompactEntryTile*> built = l.tiles();
        // Guards the test itself: with all rows built already, there would be no unfinished list
        // for the next round to replace.
        ASSERT_LT(built.size(), l.shownCount()) << query;
        EXPECT_EQ(shown(), QSet<CompactEntryTile*>(built.begin(), built.end())) << query;
    }
    l.finishBuilding();
    // Objects given to deleteLater go only when this event is delivered. Sending it here leaves
    // just the tiles in use to be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(l.findChildren<CompactEntryTile*>().size(), l.tiles().size()) << "no tile is left behind";
    // Of the 150 entries the even half is left, which fits below the limit of a hundred.
    EXPECT_EQ(l.tiles().size(), 75);
}

TEST_F(HomeScreenTest, DayHeadersSplitAtMidnightInBothLanguages) {
    // One minute past midnight; the second entry, 120 seconds earlier, falls on 23:59 of the day
    // before. Two minutes thus lie across two day headers.
    const QDateTime today = QDateTime(QDate::currentDate(), QTime(0, 1));
    add("just after midnight", {}, AddEntryOptions{Instant::fromDateTime(today), {}, {}, {}});
    add("just before", {}, AddEntryOptions{Instant::fromDateTime(today.addSecs(-120)), {}, {}, {}});
    auto& l = openList();
    const QStringList keys = l.itemKeys();
    // A header and an entry for each of the two days.
    ASSERT_EQ(keys.size(), 4);
    EXPECT_EQ(keys[0], "#TODAY");
    EXPECT_EQ(keys[2], "#YESTERDAY");
    AppTranslations::apply("de");
    // The headers hold finished text, so the list has to be built again before they can be read in
    // the new language.
    l.rebuildNow();
    l.countNow();
    EXPECT_EQ(l.itemKeys()[0], "#HEUTE");
    EXPECT_TRUE(l.statsText().startsWith("Einträge: 2 · Tags: 0 · Gesamt: "));
}

TEST_F(HomeScreenTest, RepaintingTheListForANewFilterWaitsForNoOtherThread) {
    // Rows over several days with chips, long enough for a scroll bar.
    const QDateTime now = QDateTime::currentDateTime();
    // At 9000 seconds apart, 90 entries reach back a little more than nine days, which gives
    // several day headers.
    for (int i = 0; i < 90; ++i) {
        add(QString("note %1 with a longer preview text").arg(i), {QString("Tag%1").arg(i % 5), "Shared"},
            AddEntryOptions{Instant::fromDateTime(now.addSecs(-i * 9000)), {}, {}, {}});
    }
    auto& l = openList();
    l.finishBuilding();
    auto filter = m_container.read(homeSearchFilterProvider);
    int round = 0;
    for (const qreal ratio : {1.0, 2.0}) {
        // Sized in device pixels: at a ratio of 2 the image is twice as wide and high, while the
        // list still draws in its own coordinates.
        QImage image((QSizeF(l.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        // The bar's groove is drawn once for its size.
        l.render(&image);
        pumpEvents(5);
        // New rows, day headers and chips: a typed query, a tag, cleared.
        for (int kind = 0; kind < 3; ++kind, ++round) {
            HomeSearchFilter next;
            // The round counts on from one ratio to the next, so the queries are note 1 and note 4
            // and the tags Tag1 and Tag4. No query or tag comes twice, and each brings rows not
            // yet painted for it.
            if (kind == 0) next.query = QString("note %1").arg(round + 1);
            if (kind == 1) next.tags = {QString("Tag%1").arg(round % 5)};
            filter->setState(next);
            m_container.flushListeners();
            // Builds the new rows right before they are painted, so the first painting of them is
            // the one being watched.
            l.rebuildNow();
            EXPECT_FALSE(waitsForTheGlobalPool([&] { l.render(&image); })) << "ratio " << ratio << " kind " << kind;
            pumpEvents(5);
        }
    }
}

TEST_F(HomeScreenTest, EmptyStateAndPullToRefresh) {
    auto& l = openList();
    EXPECT_EQ(l.state(), RecentEntriesList::State::empty);
    // The spy is set up before the refresh starts, so a finish that comes quickly is not missed.
    QSignalSpy done(l.emptyPullToRefresh(), &PullToRefresh::refreshFinished);
    l.emptyPullToRefresh()->startRefresh();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    // A pull goes the whole way of a refresh, up to a single inbox check with force on.
    EXPECT_EQ(m_inbox->ticks, (QList<bool>{true}));
}

// Trashed and draft rows hold their texts in child widgets of their shell,
// which the list has to make again in the new language.
struct RowLanguageCase {
    const char* name;
    QStringList tags;
    bool trashed;
    const char* child;
    const char* english;
    const char* german;
};
void PrintTo(const RowLanguageCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in that base a second time.
class HomeRowLanguageTest : public HomeScreenTest, public ::testing::WithParamInterface<RowLanguageCase> {};

TEST_P(HomeRowLanguageTest, RowsSwitchLanguageWithTheList) {
    const RowLanguageCase& c = GetParam();
    // Set before the screen is opened, or the trashed row would be left out of the list.
    m_prefs->setBool(ShowTrashedEntriesNotifier::kKey, true);
    const auto id = add("thrown away", c.tags);
    if (c.trashed) syncWait(repo().moveToTrash(id));
    auto& l = openList();
    auto text = [&]() -> QString {
        // An empty text stands for both a list without exactly one tile and a tile without the
        // child, so the wait below covers the two together.
        QWidget* w = l.tiles().size() == 1 ? l.tiles()[0]->findChild<QWidget*>(c.child) : nullptr;
        return w ? w->accessibleName() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !text().isEmpty(); }));
    // Only the beginning is compared, as the line about the trash goes on with the time left.
    EXPECT_TRUE(text().startsWith(c.english)) << text().toStdString();
    AppTranslations::apply("de");
    pumpEvents(20);
    l.rebuildNow();
    ASSERT_EQ(l.tiles().size(), 1);
    if (c.trashed) {
        EXPECT_TRUE(l.tiles()[0]->trashLine().startsWith(c.german));
    }
    EXPECT_TRUE(text().startsWith(QString::fromUtf8(c.german))) << text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Home, HomeRowLanguageTest,
    ::testing::Values(RowLanguageCase{"trashed", {}, true, "tileTrashLine", "In trash", "Im Papierkorb"},
                      // A locked private draft reads a label in the interface's language.
                      RowLanguageCase{"draft", {"DRAFT", "PRIVATE"}, false, "tilePreview", "Private entry",
                                      "Privater Eintrag"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeScreenTest, StatisticsCountDuplicatesAndShowShortcutsOfEnabledLists) {
    m_prefs->setBool(TodoListEnabledNotifier::kKey, true);
    // The same content, tag and time make the pair one duplicate; left to the fixture's clock, the
    // two would be a second apart.
    add("same", {"A"}, AddEntryOptions{Instant::fromSeconds(1700000000), {}, {}, {}});
    add("same", {"A"}, AddEntryOptions{Instant::fromSeconds(1700000000), {}, {}, {}});
    add("buy milk", {"TODO"});
    auto& l = openList();
    ASSERT_TRUE(waitUntil([&] { return l.statsText().contains("(1 duplicate)"); }));
    EXPECT_TRUE(l.statsText().startsWith("Entries: 3 (1 duplicate) · Tags: 2 · Total: "));
    EXPECT_TRUE(l.shortcutShown("/todo"));
    EXPECT_FALSE(l.shortcutShown("/birthdays"));
    EXPECT_EQ(l.shortcutCount("/todo"), "1");
}

TEST_F(HomeScreenTest, ALargeListIsCountedOnAWorkerWithTheSameResult) {
    // More rows than are counted on the interface thread; two of them equal.
    sql([](SqlConnection& c) {
        c.exec("BEGIN");
        c.exec("INSERT INTO tags (id, name) VALUES (1, 'A'), (2, 'B')");
        // The totals of 1200 and 1201 expected further down come from this sum, so they have to
        // follow if the constant changes.
        for (int i = 0; i < RecentEntriesList::kCountOnWorkerFrom + 200; ++i) {
            // Row 1 takes the text and time of row 0, which makes exactly one pair of equals among
            // all the rows.
            const int n = i == 1 ? 0 : i;
            c.execute("INSERT INTO entries (id, content, created_at, updated_at) VALUES (?, ?, ?, ?)",
                      {std::int64_t(i + 1), QString("entry %1").arg(n), std::int64_t(1700000000 - n * 60),
                       std::int64_t(1700000000 - n * 60)});
            c.execute("INSERT INTO entry_tags (entry_id, tag_id) VALUES (?, 1)", {std::int64_t(i + 1)});
        }
        c.exec("COMMIT");
    });
    auto& l = openList();
    // Until the worker is back the bar names no count it does not know.
    if (!l.countsKnown()) {
        // Reached only if the worker is not back yet, so the test passes whichever of the two is
        // quicker.
        EXPECT_TRUE(l.statsText().startsWith("Entries: 1200 · Tags: … · Showing 100")) << l.statsText().toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return l.statsText().contains("(1 duplicate)"); }));
    EXPECT_TRUE(l.statsText().startsWith("Entries: 1200 (1 duplicate) · Tags: 1 · Showing 100 · Total: "));
    // The fingerprints are back: the next list is counted on this thread.
    add("another", {"B"});
    // Only the new entry carries B, so a second tag in the text shows that the list with it has
    // been counted.
    ASSERT_TRUE(waitUntil([&] { return l.statsText().contains("Tags: 2"); }));
    EXPECT_TRUE(l.statsText().startsWith("Entries: 1201 (1 duplicate) · Tags: 2 · "));
}

TEST_F(HomeScreenTest, TheBarNeverShowsTheCountsOfTheListBefore) {
    add("same", {"A"}, AddEntryOptions{Instant::fromSeconds(1700000000), {}, {}, {}});
    add("same", {"A"}, AddEntryOptions{Instant::fromSeconds(1700000000), {}, {}, {}});
    add("other", {"B", "C"});
    {
        // At first start nothing was counted before: the first rows shown
        // name no tag count yet.
        RecentEntriesList first(m_container);
        QStringList seen;
        // The text is noted at the very moment the rows appear; read any later, it might already
        // hold the counts.
        QObject::connect(&first, &RecentEntriesList::rowsShown, &first, [&] { seen << first.statsText(); });
        first.show();
        ASSERT_TRUE(waitUntil([&] { return first.countsKnown() && !seen.isEmpty(); }));
        EXPECT_TRUE(seen.first().startsWith("Entries: 3 · Tags: … · ")) << seen.first().toStdString();
    }
    auto& l = openList();
    ASSERT_TRUE(waitUntil([&] { return l.statsText().contains("(1 duplicate)"); }));
    EXPECT_TRUE(l.statsText().startsWith("Entries: 3 (1 duplicate) · Tags: 3 · "));

    HomeSearchFilter filter;
    // Matches the one entry tagged B and C, so the right numbers are 1 and 2. Three tags or a
    // duplicate in the text would come from the full list.
    filter.query = QString("other");
    m_container.read(homeSearchFilterProvider)->setState(filter);
    m_container.flushListeners();
    ASSERT_TRUE(waitUntil([&] { return l.totalCount() == 1; }, 2000));
    l.rebuildNow();
    // Before this list is counted, and after.
    EXPECT_TRUE(l.statsText().startsWith(l.countsKnown() ? "Entries: 1 · Tags: 2 · " : "Entries: 1 · Tags: … · "))
        << l.statsText().toStdString();
    l.countNow();
    EXPECT_TRUE(l.statsText().startsWith("Entries: 1 · Tags: 2 · ")) << l.statsText().toStdString();
}

TEST_F(HomeScreenTest, LongRowsAreFingerprintedOnAWorkerHoweverFew) {
    // QString takes two bytes a character, so four rows of 400,000 make about 3.2 million bytes,
    // although four rows are far too few for the limit on row count.
    const QString longText(400'000, QChar('x'));
    // The last digit is 0, 1, 0, 1, which gives two pairs of equals and so two duplicates.
    for (int i = 0; i < 4; ++i)
        add(longText + QString::number(i % 2), {"LONG"}, AddEntryOptions{Instant::fromSeconds(1700000000), {}, {}, {}});
    auto& l = openList();
    if (!l.countsKnown()) {
        EXPECT_TRUE(l.statsText().startsWith("Entries: 4 · Tags: … · ")) << l.statsText().toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return l.countsKnown(); }));
    EXPECT_EQ(l.countsOnWorker(), 1) << "3 MB of text are not fingerprinted on the interface thread";
    EXPECT_TRUE(l.statsText().startsWith("Entries: 4 (2 duplicates) · Tags: 1 · ")) << l.statsText().toStdString();
}

// Pages out of view stay quiet: a change reaches them when they are shown.
// Each page says what it shows: nothing yet, or whether the new tag is in it.
struct HiddenPageCase {
    const char* name;
    HomeView view;
    std::optional<MapRepresentation> representation;
    std::function<std::optional<bool>(HomeScreen&)> showsNewTag;
};
// Names the case in failure messages; the struct holds a function and would otherwise be printed
// as bytes.
void PrintTo(const HiddenPageCase& c, std::ostream* os) { *os << c.name; }

class HomeHiddenPageTest : public HomeScreenTest, public ::testing::WithParamInterface<HiddenPageCase> {};

TEST_P(HomeHiddenPageTest, PagesOutOfViewRebuildOnlyWhenShown) {
    const HiddenPageCase& c = GetParam();
    for (int i = 0; i < 6; ++i) add(QString("garden note %1").arg(i), {"GARDEN", i % 2 ? "WORK" : "HOME"});
    if (c.representation)
        syncWait(m_container.read(mapRepresentationProvider)->setRepresentation(*c.representation));
    m_prefs->setString(HomeStartViewNotifier::kKey, HomeViews::name(c.view));
    auto& screen = open();
    // An empty optional equals neither false nor true, so this waits until the page shows
    // something, and shows it without the new tag.
    ASSERT_TRUE(waitUntil([&] { return c.showsNewTag(screen) == false; }));
    screen.goToView(HomeView::list);
    settle();
    ASSERT_FALSE(screen.pageOf(c.view)->isVisible());

    add("one more", {"GARDEN", "ORCHARD"});
    // The list is in view and has the seventh entry, so the change has gone round by the time the
    // hidden page is looked at.
    ASSERT_TRUE(waitUntil([&] { return list() && list()->totalCount() == 7; }));
    pumpEvents(20);
    EXPECT_EQ(c.showsNewTag(screen), false) << "the hidden page was built again";

    screen.goToView(c.view);
    settle();
    EXPECT_TRUE(waitUntil([&] { return c.showsNewTag(screen) == true; }, 2000)) << "shown again, it is old";
}

INSTANTIATE_TEST_SUITE_P(
    Home, HomeHiddenPageTest,
    ::testing::Values(
        HiddenPageCase{"wordCloud", HomeView::cloud, std::nullopt,
                       [](HomeScreen& s) -> std::optional<bool> {
                           auto* cloud = qobject_cast<WordCloudView*>(s.pageOf(HomeView::cloud));
                           const auto n = cloud ? cloud->canvas()->inputs().entries.size() : 0;
                           if (n == 0) return std::nullopt;
                           // The six entries made at the start and the one with ORCHARD make
                           // seven. The cloud is judged by the entries its canvas was given and
                           // not by the words drawn.
                           return n == 7;
                       }},
        HiddenPageCase{"interestGraph", HomeView::mindmap, MapRepresentation::interest,
                       [](HomeScreen& s) -> std::optional<bool> {
                           auto* view = s.findChild<InterestGraphView*>();
                           if (!view || !view->graph()) return std::nullopt;
                           return view->graph()->indexOf("ORCHARD") >= 0;
                       }},
        HiddenPageCase{"interestPulse", HomeView::mindmap, MapRepresentation::pulse,
                       [](HomeScreen& s) -> std::optional<bool> {
                           auto* view = s.findChild<InterestPulseView*>();
                           // Only a finished chart counts as an answer; in any other state the
                           // page says nothing yet and the waits go on.
                           if (!view || view->state() != InterestPulseView::State::chart) return std::nullopt;
                           for (const InterestPulseRow& row : view->data().rows)
                               if (row.tag == "ORCHARD") return true;
                           return false;
                       }},
        HiddenPageCase{"tagCharts", HomeView::mindmap, MapRepresentation::tags,
                       [](HomeScreen& s) -> std::optional<bool> {
                           auto* view = s.findChild<TagFrequencyView*>();
                           if (!view || view->state() != TagFrequencyView::State::chart) return std::nullopt;
                           return view->barTags().contains("ORCHARD");
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeScreenTest, ShowTagsSwitchIsStoredAndHidesChips) {
    add("tagged", {"WORK"});
    auto& l = openList();
    // Asked for anew at each use, as tiles from before the click on the switch may have been
    // replaced.
    auto tiles = [&] { return l.tiles(); };
    ASSERT_FALSE(tiles().isEmpty());
    EXPECT_FALSE(tiles().first()->chipRects().isEmpty());
    // Measured with chips on. Without them the margins shrink from 8 and 9 to 4 and 5, so the row
    // loses 17 less 9, which is 8.
    const int taggedHeight = tiles().first()->height();
    EXPECT_EQ(l.showTagsButton()->toolTip(), "Hide tags");
    QTest::mouseClick(l.showTagsButton(), Qt::LeftButton);
    pumpEvents(5);
    EXPECT_EQ(m_prefs->getBool(HomeListShowTagsNotifier::kKey), false);
    EXPECT_EQ(l.showTagsButton()->toolTip(), "Show tags");
    ASSERT_FALSE(tiles().isEmpty());
    EXPECT_TRUE(tiles().first()->chipRects().isEmpty());
    // Without chips the row keeps 4 above and 5 below its line, not 8 and 9.
    EXPECT_EQ(tiles().first()->height(), taggedHeight - 8);
    // A second notifier over the same preferences has only the stored value to go by, like one
    // made after a restart.
    EXPECT_FALSE(HomeListShowTagsNotifier(m_prefs).state()) << "still off after a restart";
}

TEST_F(HomeScreenTest, PrivateRowsSwitchLiveOnUnlock) {
    add("my secret diary", {"PRIVATE", "DIARY"});
    auto& l = openList();
    // Null while the list is empty, so a wait that falls into a rebuild checks the pointer before
    // it reads the text.
    auto tile = [&] { return l.tiles().value(0); };
    ASSERT_TRUE(tile());
    EXPECT_EQ(tile()->previewText(), "Private entry");
    // While locked, the row shows neither its text nor its other tags, since DIARY would already
    // tell something about the entry.
    EXPECT_EQ(tile()->shownTags(), QStringList{"PRIVATE"});
    // Unlocked through the provider alone, without reopening or rebuilding anything here: the list
    // has to follow by itself.
    m_container.read(privateSessionUnlockedProvider)->unlock();
    ASSERT_TRUE(waitUntil([&] { return tile() && tile()->previewText() == "my secret diary"; }));
    EXPECT_EQ(tile()->shownTags(), (QStringList{"PRIVATE", "DIARY"}));
}

// The fixed id of 7 comes back in the click check further down, and the fixed time keeps the
// tile's texts from depending on the day the test runs.
CompactEntryTile::Input tileInput(QString content, QStringList tags = {}) {
    CompactEntryTile::Input in;
    in.row.entry.id = 7;
    in.row.entry.content = std::move(content);
    in.row.tags = std::move(tags);
    in.now = Instant::fromSeconds(1700000000);
    return in;
}

// The graphs of the map tab on a real X display, turned by the X server's own
// wheel events (run under Xvfb by its own test entry; skipped elsewhere).
TEST_F(HomeScreenTest, AWheelOverTheGraphsOfARealWindowZoomsAboutThePointer) {
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (QGuiApplication::platformName() != QLatin1String("xcb") || xdotool.isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool";
    for (int i = 0; i < 12; ++i)
        add(QString("note %1").arg(i), {"WORK", i % 2 ? "IDEAS" : "HOME", QString("T%1").arg(i % 4)});
    // Two topics for the topic graph.
    auto topics = m_container.read(topicsRepositoryProvider);
    syncWait(topics->createTopic(QStringLiteral("Work and ideas"), {"WORK", "IDEAS"}));
    syncWait(topics->createTopic(QStringLiteral("Home"), {"HOME", "T1"}));
    m_prefs->setString(HomeStartViewNotifier::kKey, "mindmap");
    auto& screen = open({1200, 800});
    screen.move(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    // The assertion leaves only this lambda, not the test: a failed xdotool run is recorded and
    // the steps after it still run.
    auto x = [&](const QStringList& args) {
        ASSERT_EQ(QProcess::execute(xdotool, args), 0) << args.join(' ').toStdString();
    };
    for (MapRepresentation r : {MapRepresentation::mindmap, MapRepresentation::topics, MapRepresentation::interest}) {
        syncWait(m_container.read(mapRepresentationProvider)->setRepresentation(r));
        GraphCanvas* canvas = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // A hidden canvas may belong to another representation, and an identity transform is
            // taken to mean that the graph has not been placed yet, so neither is used.
            for (GraphCanvas* c : screen.findChildren<GraphCanvas*>())
                if (c->isVisible() && !c->transform().isIdentity()) canvas = c;
            return canvas != nullptr;
        }, 5000)) << MapRepresentations::name(r).toStdString();
        QTest::qWait(800); // the reveal is over
        for (const QPoint at : {QPoint(300, 300), QPoint(150, 450)}) {
            // The X server counts device pixels: a scaled screen's logical
            // position is multiplied out (the screen starts at 0, 0).
            const QPointF global = QPointF(canvas->mapToGlobal(at)) * canvas->devicePixelRatioF();
            x({"mousemove", "--sync", QString::number(qRound(global.x())), QString::number(qRound(global.y()))});
            QTest::qWait(50);
            const QTransform before = canvas->transform();
            // The point of the graph under the pointer, taken before the wheel turns. Zooming
            // about the pointer means that the new transform maps it back to the same spot, within
            // one pixel in all.
            const QPointF content = before.inverted().map(QPointF(at));
            // X reports the wheel as buttons; 4 is one step up.
            x({"click", "4"});
            ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->transform() != before; }, 3000))
                << "the wheel did nothing on " << MapRepresentations::name(r).toStdString();
            QTest::qWait(50);
            const QPointF now = canvas->transform().map(content);
            EXPECT_NEAR((now - QPointF(at)).manhattanLength(), 0, 1.0)
                << MapRepresentations::name(r).toStdString() << ": " << at.x() << "," << at.y() << " went to "
                << now.x() << "," << now.y();
        }
    }
}

TEST(CompactEntryTile, PreviewsTrashLinesAndBadges) {
    // The limit is 80 characters: 80 pass whole, while 81 are cut to 80 with an ellipsis added
    // after them.
    EXPECT_EQ(CompactEntryTile::cutPreview(QString(80, 'a')), QString(80, 'a'));
    EXPECT_EQ(CompactEntryTile::cutPreview(QString(81, 'a')), QString(80, 'a') + "\u2026");

    const Instant now = Instant::fromSeconds(1700000000);
    auto trashed = [&](int daysAgo) {
        EntryWithTags r;
        r.tags = {"TRASH"};
        // The time of trashing is read from the metadata as UTC text after trashedAt=, and the
        // days are taken off in seconds, 86400 each.
        r.entry.metadata = "trashedAt=" + now.plusSeconds(-std::int64_t(daysAgo) * 86400).toIsoUtc();
        return CompactEntryTile::trashLineFor(r, now);
    };
    // The line counts down from 30 days: 29 days leave 1, and from day 30 on it says scheduled and
    // does not go on to zero or below.
    EXPECT_EQ(trashed(29), "In trash · 1 days until permanent deletion");
    EXPECT_EQ(trashed(30), "In trash · scheduled for permanent deletion");
    EXPECT_EQ(trashed(45), "In trash · scheduled for permanent deletion");

    auto in = tileInput("proven", {"WORK"});
    in.status = ProofStatus::confirmed;
    in.hasAttachments = true;
    // Wide rows put the badge and the chips after the text on one line,
    // narrow ones the badge in the corner and the chips below.
    for (const bool wide : {true, false}) {
        in.wide = wide;
        CompactEntryTile proven(in, {});
        // No layout holds this tile, so it has to be given the height for its width itself before
        // its badge and chips have their real places.
        proven.resize(400, proven.heightForWidth(400));
        ASSERT_FALSE(proven.badgeRect().isNull());
        EXPECT_EQ(proven.toolTipAt(proven.badgeRect().center()), "Proven");
        ASSERT_EQ(proven.chipRects().size(), 1);
        const QRect chip = proven.chipRects().first();
        EXPECT_EQ(proven.toolTipAt(chip.center()), "WORK");
        EXPECT_TRUE(proven.rect().contains(chip));
        // In a wide row the chip shares the badge's line, in a narrow one it lies wholly below it.
        EXPECT_EQ(chip.top() > proven.badgeRect().bottom(), !wide);
        // QRect counts its right edge as inside, so a chip ending 12 before a width of 400 has its
        // right at 387. In a narrow row it starts at 30.
        EXPECT_EQ(wide ? chip.right() : chip.left(), wide ? 400 - 12 - 1 : 12 + 18);
        QImage image(proven.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        proven.render(&image);
        // The chip is drawn in the proven green.
        EXPECT_GT(image.pixelColor(chip.left() + 4, chip.center().y()).green(), 100);
        // The green checked below, #388E3C, has 56 of red and 142 of green, so a limit of 100
        // parts the two; plain white would fail on red.
        EXPECT_LT(image.pixelColor(chip.left() + 4, chip.center().y()).red(), 100);
    }
    EXPECT_EQ(ProofStatusBadge::colorOf(ProofStatus::confirmed), QColor("#388E3C"));

    CompactEntryTile plain(tileInput("plain"), {});
    EXPECT_TRUE(plain.badgeRect().isNull());
    EXPECT_TRUE(plain.chipRects().isEmpty());
    std::int64_t opened = 0;
    CompactEntryTile clickable(tileInput("open me"), [&](std::int64_t id) { opened = id; });
    // Large enough for the click at 200, 10 to land on the row.
    clickable.resize(400, 40);
    QTest::mouseClick(&clickable, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(opened, 7);
}

// A row with more tags than fit beside its title wraps the chips and keeps
// half of the line for the title, rather than cutting the title to "…".
TEST(CompactEntryTile, ManyTagsLeaveTheTitleHalfTheLine) {
    auto in = tileInput("Notes on the GNU compression tools and filesystem translation layers",
                        {"GNU", "FILESYSTEM", "COMPRESSION", "TRANSLATION", "ARCHIVE", "LINUX", "STORAGE", "TOOLS",
                         "BACKUP", "SHELL"});
    CompactEntryTile tile(in, {});
    const int width = 620;
    tile.resize(width, tile.heightForWidth(width));
    // Every tag has its chip, so none was dropped for want of room.
    ASSERT_EQ(tile.chipRects().size(), 10);
    // Wrapped lines may begin at different places, so the leftmost chip of all the lines is looked
    // for.
    int firstChipLeft = width;
    for (const QRect& chip : tile.chipRects()) {
        EXPECT_TRUE(tile.rect().contains(chip));
        firstChipLeft = std::min(firstChipLeft, chip.left());
    }
    // At a width of 620, no chip may begin before 310.
    EXPECT_GE(firstChipLeft, width / 2);
    // A short title gives the chips the rest of the line.
    CompactEntryTile shortTitle(tileInput("GNU", in.row.tags), {});
    shortTitle.resize(width, shortTitle.heightForWidth(width));
    int shortFirst = width;
    for (const QRect& chip : shortTitle.chipRects()) shortFirst = std::min(shortFirst, chip.left());
    // With three letters for a title, the chips begin left of 155, so half the line is what a long
    // title is granted and not a fixed column.
    EXPECT_LT(shortFirst, width / 4);
}

// A chip not drawn before goes straight onto the row, and its picture is
// made after the frame: the row looks the same either way.
TEST(CompactEntryTile, ANewChipLooksTheSameDrawnAtOnceAndFromItsPicture) {
    // The cache serves the whole process, and chips drawn by a test before could already have
    // their pictures in it. Emptied, it makes the first drawing here go straight onto the row.
    QPixmapCache::clear();
    auto in = tileInput("chips", {"ALPHA", "BETA"});
    for (const bool wide : {true, false}) {
        in.wide = wide;
        CompactEntryTile tile(in, {});
        tile.resize(400, tile.heightForWidth(400));
        auto shot = [&tile] {
            QImage image(tile.size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            tile.render(&image);
            return image;
        };
        const QImage atOnce = shot();
        // The pictures are made once the event loop turns, so this has to stand between the two
        // shots.
        QCoreApplication::processEvents();
        const QImage fromPicture = shot();
        ASSERT_EQ(tile.chipRects().size(), 2);
        // Bare background to compare with: without it, two shots that both lack the chip would
        // pass as equal.
        QImage white(tile.size(), QImage::Format_ARGB32);
        white.fill(Qt::white);
        for (const QRect& chip : tile.chipRects()) {
            EXPECT_GT(largestChannelDifference(atOnce, white, chip), 0) << wide;
            // A difference of 2 in a channel is let through, as colours blended by way of a
            // picture may be rounded differently.
            EXPECT_LE(largestChannelDifference(atOnce, fromPicture, chip), 2) << wide;
        }
    }
}

} // namespace
