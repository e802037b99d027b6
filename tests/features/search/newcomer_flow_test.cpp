/*
 * Walks through the app as one long session: find a note by word and tag, trash it, restore it and
 * see it listed again. The real router swaps the pages in one view, while the mouse and keys act
 * on the widgets. Pages and lists refresh through the event loop, so the steps wait for a visible
 * state before the next one acts. The filter set by the search stays on to the end, which is why
 * later lists hold one note and not three.
 */
#include "features/home/home_data_fixture.h"

#include "core/router/app_router.h"
#include "core/settings/home_start_view_notifier.h"
#include "features/home/presentation/compact_entry_tile.h"
#include "features/home/presentation/home_pill_button.h"
#include "features/home/presentation/home_screen.h"
#include "features/home/presentation/home_sidebar.h"
#include "features/home/presentation/recent_entries_list.h"
#include "features/home/presentation/velkaris_menu_items.h"
#include "features/search/presentation/search_screen.h"
#include "features/search/presentation/tag_filter_panel.h"
#include "features/trash/presentation/trash_entry_tile.h"
#include "features/trash/presentation/trash_screen.h"
#include "shared/widgets/app_snack_bar.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace velkaris;
using namespace velkaris::test;

namespace {

class NewcomerFlowTest : public HomeDataTest {
protected:
    // The snack bar is reached through static calls and not through the fixture, so one left
    // showing could reach into the next test.
    void TearDown() override { AppSnackBar::hideCurrent(); }
    // Null when another kind of page is showing, which lets the waits below poll for a page
    // change. Needs m_router to be set.
    template <class T> T* page() { return qobject_cast<T*>(m_router->currentPage()); }
    // An empty result can mean an empty list, another page or another home view, so a test that
    // needs the home page has to check for it as well.
    QStringList listed() {
        QStringList out;
        auto* home = page<HomeScreen>();
        auto* list = home ? qobject_cast<RecentEntriesList*>(home->pageOf(HomeView::list)) : nullptr;
        // An empty list shows its empty page; rows built before stay behind it.
        if (list && list->state() == RecentEntriesList::State::list)
            for (auto* t : list->tiles()) out << t->previewText();
        return out;
    }
    std::shared_ptr<AppRouter> m_router;
};

TEST_F(NewcomerFlowTest, SearchesByAWordAndATagThenTrashesFindsInTheTrashAndRestores) {
    // Has to be stored before the router builds the home page: listed() reads the list view and
    // finds nothing in another one.
    m_prefs->setString(HomeStartViewNotifier::kKey, "list");
    const auto plan = add("Garden plan for spring", {"GARDEN"});
    add("Spring cleaning list", {"HOME"});
    add("Lawn care", {"GARDEN"});
    m_router = m_container.read(appRouterProvider);
    RouterView view;
    view.resize(1200, 800);
    m_router->attach(&view);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return listed().size() == 3; }));

    // Home → Search: a word and a tag.
    QTest::mouseClick(page<HomeScreen>()->sidebar()->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page<SearchScreen>() != nullptr; }));
    SearchScreen* search = page<SearchScreen>();
    // The tag boxes appear once the tags have loaded, which may be after the page itself is shown.
    ASSERT_TRUE(waitUntil([&] { return search->tagPanel()->checkBoxFor("GARDEN") != nullptr; }));
    QTest::keyClicks(search->queryField(), "spring");
    search->tagPanel()->setExpanded(true);
    search->tagPanel()->checkBoxFor("GARDEN")->click();
    QTest::mouseClick(search->searchButton(), Qt::LeftButton);
    // Word and tag must both hold: "Spring cleaning list" lacks the tag GARDEN and "Lawn care"
    // lacks the word, so one of the three notes is left.
    ASSERT_TRUE(waitUntil([&] { return page<HomeScreen>() && listed() == QStringList{"Garden plan for spring"}; }));

    // The note goes to the trash (the entry view's move, through the store).
    syncWait(repo().moveToTrash(plan));
    ASSERT_TRUE(waitUntil([&] { return listed().isEmpty(); })) << listed().join("|").toStdString();

    // Menu → Trash, restore.
    auto* items = qobject_cast<VelkarisMenuItems*>(page<HomeScreen>()->sidebar()->menuArea()->widget());
    // The menu counts the trash in its label, and the count arrives after the move; clicking
    // before that could open the page too early.
    ASSERT_TRUE(waitUntil([&] { return items->tileFor("/trash")->text() == "Trash (1)"; }));
    QTest::mouseClick(items->tileFor("/trash"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page<TrashScreen>() && page<TrashScreen>()->tiles().size() == 1; }));
    QTest::mouseClick(page<TrashScreen>()->tiles().front()->restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page<TrashScreen>()->state() == TrashScreen::State::empty; }));

    // Back home, the note is listed again.
    m_router->pop();
    // The list filled itself again after the restore, still under the search filter.
    ASSERT_TRUE(waitUntil([&] { return listed() == QStringList{"Garden plan for spring"}; }));
    // At zero the label drops the brackets instead of showing "(0)".
    EXPECT_EQ(items->tileFor("/trash")->text(), "Trash");
}

} // namespace
