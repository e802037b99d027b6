/*
 * Checks the app menu on three levels: the entries built from a plain state value, the tile sizes,
 * and the menu in a real home screen, where it stands inline in the sidebar at a width of 1200 and
 * opens as a floating panel from a button at 800. The widget tests change trash, switches or
 * developer mode and wait for the shown outline to follow. The fixture owns the home screen, so
 * widget pointers are valid only until the next one is opened.
 */
#include "home_data_fixture.h"

#include "core/di/provider_watch.h"
#include "core/l10n/app_translations.h"
#include "core/router/app_router.h"
#include "core/security/developer_mode.h"
#include "core/settings/app_version_info.h"
#include "features/birthdays/data/birthday_providers.h"
#include "features/email/data/email_import_providers.h"
#include "features/home/domain/app_menu_entries.h"
#include "features/home/presentation/home_bottom_bar.h"
#include "features/home/presentation/home_screen.h"
#include "features/home/presentation/home_sidebar.h"
#include "features/home/presentation/velkaris_app_menu.h"
#include "features/home/presentation/velkaris_app_menu_button.h"
#include "features/home/presentation/velkaris_menu_items.h"
#include "features/todo/data/todo_providers.h"
#include "features/trash/data/trash_providers.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QTest>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// The state goes in, and the outline is the expected list of labels, with the dash D standing for
// a divider.
struct MenuCase {
    const char* name;
    AppMenuState state;
    QStringList outline;
};

// googletest finds this overload through the namespace of MenuCase and then shows a failing case
// by its name instead of dumping its bytes.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class AppMenuEntriesTest : public ::testing::TestWithParam<MenuCase> {};

const QString D = QStringLiteral("—");

TEST_P(AppMenuEntriesTest, ShowsItemsAndDividersByState) {
    EXPECT_EQ(AppMenuEntries::build(GetParam().state).size(), size_t(GetParam().outline.size()));
    QStringList outline;
    for (const auto& e : AppMenuEntries::build(GetParam().state)) outline << (e.isDivider() ? D : e.label);
    EXPECT_EQ(outline, GetParam().outline);
}

// Built from D, so it must stand after it: such namespace-scope values in one file are initialised
// in the order of their definition.
const QStringList kTail{"Backup", "Synchronization", D, "Help & FAQ", "Privacy", "About Velkaris"};

INSTANTIATE_TEST_SUITE_P(
    Menu, AppMenuEntriesTest,
    ::testing::Values(
        MenuCase{"bothListsOff", {}, QStringList{"Settings", "Trash", D} + kTail},
        MenuCase{"onlyBirthdays", {false, true}, QStringList{"Birthdays", D, "Settings", "Trash", D} + kTail},
        MenuCase{"bothLists", {true, true}, QStringList{"ToDo list", "Birthdays", D, "Settings", "Trash", D} + kTail},
        MenuCase{"inboxWithoutCount", {false, false, true, false, 0, 0},
                 QStringList{"Settings", "Trash", D, "Email inbox"} + kTail},
        MenuCase{"counts", {false, false, true, false, 3, 2},
                 QStringList{"Settings", "Trash (3)", D, "Email inbox (2)"} + kTail},
        MenuCase{"developerMode", {false, false, false, true},
                 QStringList{"Settings", "Trash", D, "Backup", "Synchronization", D, "Maintenance", "Logs & Lumivex", D,
                             "Help & FAQ", "Privacy", "About Velkaris"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppMenuEntries, RoutesKindsAndGermanCounts) {
    AppMenuState all{true, true, true, true, 1, 1};
    QStringList routes;
    int secondary = 0;
    for (const auto& e : AppMenuEntries::build(all)) {
        if (e.isDivider()) continue;
        routes << e.route;
        if (e.kind == AppMenuEntry::Kind::secondary) ++secondary;
    }
    EXPECT_EQ(routes, (QStringList{"/todo", "/birthdays", "/settings", "/trash", "/email/inbox", "/settings/backup",
                                   "/settings/sync", "/settings/maintenance", "/dev/log", "/settings/help",
                                   "/settings/privacy", "/settings/about"}));
    EXPECT_EQ(secondary, 3);
    // The language is switched for the whole process, so it goes back to English as soon as the
    // labels are collected; other tests compare English labels.
    AppTranslations::apply("de");
    QStringList labels;
    for (const auto& e : AppMenuEntries::build({false, false, false, false, 3})) labels << e.label;
    AppTranslations::apply("en");
    EXPECT_EQ(labels.at(0), "Einstellungen");
    EXPECT_EQ(labels.at(1), "Papierkorb (3)");
}

TEST(AppMenuEntries, TileSizesByKindAndWindow) {
    using K = AppMenuEntry::Kind;
    using S = VelkarisMenuItems::TileSizes;
    // The large sizes add 2, 1 and 2 to a primary tile but 1, 1 and 0 to a secondary one, so no
    // common step derives them.
    EXPECT_EQ(VelkarisMenuItems::sizesFor(K::primary, false), (S{20, 14, 8}));
    EXPECT_EQ(VelkarisMenuItems::sizesFor(K::secondary, false), (S{16, 12, 6}));
    EXPECT_EQ(VelkarisMenuItems::sizesFor(K::primary, true), (S{22, 15, 10}));
    EXPECT_EQ(VelkarisMenuItems::sizesFor(K::secondary, true), (S{17, 13, 6}));
}

class AppMenuWidgetTest : public HomeDataTest {
protected:
    void SetUp() override {
        HomeDataTest::SetUp();
        m_router = m_container.read(appRouterProvider);
    }
    void TearDown() override { m_screen.reset(); }
    // A second call builds the new screen before the assignment destroys the old one; pointers
    // into the old one are invalid afterwards.
    HomeScreen& open(QSize size) {
        m_screen = std::make_unique<HomeScreen>(m_container);
        m_screen->resize(size);
        m_screen->show();
        pumpEvents(0);
        return *m_screen;
    }
    VelkarisMenuItems* inlineItems() {
        return qobject_cast<VelkarisMenuItems*>(m_screen->findChild<HomeSidebar*>()->menuArea()->widget());
    }
    // Null means that no panel is open. The tests pump events between closing and asking, so that
    // the removal has taken effect.
    VelkarisAppMenu* floatingMenu() { return m_screen->findChild<VelkarisAppMenu*>(); }
    // Uses EXPECT because a googletest ASSERT needs a function returning void; callers check the
    // returned pointer themselves.
    VelkarisAppMenu* openFloating(QSize size) {
        open(size);
        auto* button = m_screen->findChild<VelkarisAppMenuButton*>();
        EXPECT_TRUE(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        pumpEvents(0);
        return floatingMenu();
    }
    void trash(int n) {
        for (int i = 0; i < n; ++i) {
            const auto id = add(QStringLiteral("note %1").arg(i));
            syncWait(repo().moveToTrash(id));
        }
    }

    std::shared_ptr<AppRouter> m_router;
    std::unique_ptr<HomeScreen> m_screen;
};

TEST_F(AppMenuWidgetTest, AnAmpersandInALabelTakesNoShortcut) {
    open({1200, 800});
    VelkarisMenuItems* items = inlineItems();
    ASSERT_TRUE(items);
    auto* help = items->findChild<QAbstractButton*>("menuItem:/settings/help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), "Help & FAQ");
    // Qt reads an ampersand in a button's text as the mark of an Alt shortcut on the next
    // character, here the space. The label must keep its text and still register none.
    EXPECT_TRUE(help->shortcut().isEmpty());
}

TEST_F(AppMenuWidgetTest, InlineListFollowsSwitchesCountsAndDeveloperModeWhileShown) {
    trash(3);
    open({1200, 800});
    VelkarisMenuItems* items = inlineItems();
    ASSERT_TRUE(items);
    EXPECT_EQ(items->mode(), VelkarisMenuItems::Mode::inlined);
    EXPECT_FALSE(items->usesLargeSizes());
    ASSERT_TRUE(waitUntil([&] { return items->outline().contains("Trash (3)"); }));
    EXPECT_EQ(items->outline().first(), "Settings");

    auto dev = m_container.read(developerModeActiveProvider);
    dev->setState(true);
    ASSERT_TRUE(waitUntil([&] { return items->outline().contains("Maintenance"); }));
    EXPECT_TRUE(items->outline().contains("Logs & Lumivex"));
    dev->setState(false);
    ASSERT_TRUE(waitUntil([&] { return !items->outline().contains("Maintenance"); }));

    syncWait(m_container.read(emailImportEnabledProvider)->setEnabled(true));
    syncWait(m_container.read(birthdaysListEnabledProvider)->setEnabled(true));
    ASSERT_TRUE(waitUntil([&] { return items->outline().contains("Email inbox"); }));
    EXPECT_EQ(items->outline().mid(0, 2), (QStringList{"Birthdays", D}));

    // Emptying the trash drops the count.
    for (const auto& row : syncWait(repo().getAllEntriesWithTags())) syncWait(repo().restoreFromTrash(row.entry.id));
    // contains compares whole elements, so "Trash (3)" does not match; the wait ends only when the
    // brackets are gone.
    ASSERT_TRUE(waitUntil([&] { return items->outline().contains("Trash"); }));

    QTest::mouseClick(items->tileFor("/settings/backup"), Qt::LeftButton);
    EXPECT_EQ(m_router->location(), "/settings/backup");
}

TEST_F(AppMenuWidgetTest, FloatingPanelSitsAboveTheButtonAndClosesOnTheVeilWithoutNavigating) {
    VelkarisAppMenu* menu = openFloating({800, 700});
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->items()->mode(), VelkarisMenuItems::Mode::floating);
    EXPECT_FALSE(menu->items()->usesLargeSizes());
    EXPECT_EQ(menu->versionLine(), "Version 1.0.0+1");
    auto* button = m_screen->findChild<VelkarisAppMenuButton*>();
    const int buttonTop = button->mapTo(m_screen.get(), QPoint(0, 0)).y();
    // QRect::bottom is the last row inside the rectangle, one less than top plus height, so 1 is
    // added to get the edge below: top 100 and height 200 give 299, then 300.
    EXPECT_EQ(menu->panel()->geometry().bottom() + 1, buttonTop - VelkarisAppMenu::kGapAboveAnchor);
    EXPECT_EQ(menu->panel()->x(), VelkarisAppMenu::kPanelLeft);
    EXPECT_GE(button->width(), 44);

    // A resize (even to the wide layout) leaves the menu open and in place.
    const QRect before = menu->panel()->geometry();
    m_screen->resize(1200, 800);
    pumpEvents(0);
    ASSERT_EQ(floatingMenu(), menu);
    EXPECT_EQ(menu->panel()->geometry(), before);
    EXPECT_EQ(menu->size(), m_screen->size());

    const int depth = m_router->depth();
    // An x of 1100 lies outside the first width of 800, so the click reaches the veil only if it
    // grew with the screen.
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(1100, 50));
    pumpEvents(0);
    EXPECT_FALSE(floatingMenu());
    EXPECT_EQ(m_router->depth(), depth);
}

TEST_F(AppMenuWidgetTest, FloatingItemsUseLargerSizesOnlyBelowAShorterSideOf600) {
    // 599 and 600 sit on both sides of the limit: the shorter side must be below 600 for the large
    // sizes.
    VelkarisAppMenu* small = openFloating({800, 599});
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->items()->usesLargeSizes());
    small->close();
    pumpEvents(0);
    VelkarisAppMenu* normal = openFloating({800, 600});
    ASSERT_TRUE(normal);
    EXPECT_FALSE(normal->items()->usesLargeSizes());
}

TEST_F(AppMenuWidgetTest, ChoosingTrashClosesThePanelThenPushesTheTrashOverHome) {
    trash(1);
    VelkarisAppMenu* menu = openFloating({800, 700});
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitUntil([&] { return menu->items()->tileFor("/trash")->text() == "Trash (1)"; }));
    const int depth = m_router->depth();
    QTest::mouseClick(menu->items()->tileFor("/trash"), Qt::LeftButton);
    pumpEvents(0);
    EXPECT_FALSE(floatingMenu());
    EXPECT_EQ(m_router->location(), "/trash");
    EXPECT_EQ(m_router->depth(), depth + 1);
}

TEST_F(AppMenuWidgetTest, TrashCountChangesOnlyWithTheNumberOfTrashedRows) {
    auto count = m_container.read(trashedEntryCountProvider);
    int changes = 0;
    QObject context;
    listenTo(count.get(), &context, [&] { ++changes; });
    trash(2);
    ASSERT_TRUE(waitUntil([&] { return count->state() == 2; }));
    // Taken only after the count has reached 2, since the two moves may have reported more than
    // one change on the way.
    const int before = changes;
    add("an ordinary note");
    pumpEvents(50);
    // An empty job through the worker, with events pumped before and after, gives a late report of
    // the note's write time to arrive; without it the check could pass too early.
    syncWait(m_worker->run([](SqlConnection&) { return 0; }));
    pumpEvents(50);
    EXPECT_EQ(changes, before) << "a write outside the trash leaves the count alone";
}

TEST_F(AppMenuWidgetTest, VersionLineWaitsWithAnEllipsisUntilTheVersionIsKnown) {
    // Set before the screen is built. The value stays in its loading state, so the line keeps the
    // ellipsis instead of a version.
    m_container.overrideWithValue(appVersionProvider, std::make_shared<AsyncNotifier<AppVersionInfo>>(
                                                          AsyncValue<AppVersionInfo>::loading()));
    VelkarisAppMenu* menu = openFloating({800, 700});
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->versionLine(), QString::fromUtf8("Version …"));
}

} // namespace
