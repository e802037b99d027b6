/*
 * Drives an AppRouter attached to a RouterView and checks its page stack, its current location and
 * the pages it builds. Pages come from factories in the ScreenRegistry, with a placeholder where
 * none is registered. That registry is shared by the process, so the fixture takes out the
 * factories of the visited routes and puts them back after each test.
 */
#include "core/router/app_router.h"
#include "core/router/placeholder_page.h"
#include "core/router/screen_registry.h"
#include "core/settings/preference_store.h"
#include "support/test_support.h"

#include <QLabel>

#include <map>

#include <gtest/gtest.h>

namespace velkaris {
namespace {

class AppRouterTest : public ::testing::Test {
protected:
    ProviderContainer container;
    AppRouter router{container};
    RouterView view;

    void SetUp() override {
        container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
        // The router is checked on its own: the routes it visits show their
        // placeholders (real screens would open the store and its key lookup
        // in this bare container, and that lookup can outlive the test).
        for (const char* name : kVisited) {
            // The factory is copied before it is unregistered, since the pointer leads into the
            // registry and need not outlast the entry.
            if (const ScreenFactory* factory = ScreenRegistry::instance().factory(name)) m_saved[name] = *factory;
            ScreenRegistry::instance().unregisterScreen(name);
        }
        // Attached last, so that pages built from here on find the override and the emptied
        // registry entries.
        router.attach(&view);
    }
    void TearDown() override {
        // The factory registered under this name refers to a local vector of its test, so it must
        // be gone before another test could call it.
        ScreenRegistry::instance().unregisterScreen("entry");
        for (const auto& [name, factory] : m_saved) ScreenRegistry::instance().registerScreen(name, factory);
    }
    static constexpr const char* kVisited[] = {"home", "search", "trash"};
    std::map<QString, ScreenFactory> m_saved;

    PlaceholderPage* placeholder() const { return qobject_cast<PlaceholderPage*>(router.currentPage()); }
};

TEST_F(AppRouterTest, StartsAtHomeAndBuildsPlaceholdersForMissingScreens) {
    EXPECT_EQ(router.location(), "/");
    ASSERT_NE(placeholder(), nullptr);
    EXPECT_EQ(placeholder()->kind(), PlaceholderPage::Kind::notAvailable);
    EXPECT_EQ(placeholder()->routeName(), "home");
    EXPECT_EQ(view.currentWidget(), router.currentPage());

    router.go(QStringLiteral("/no/such/page"));
    ASSERT_NE(placeholder(), nullptr);
    EXPECT_EQ(placeholder()->kind(), PlaceholderPage::Kind::notFound);
}

TEST_F(AppRouterTest, RegisteredFactoryGetsTheMatchAndEveryNavigationBuildsAnew) {
    std::vector<std::int64_t> built;
    ScreenRegistry::instance().registerScreen("entry", [&built](const RouteMatch& m, ProviderContainer&) {
        built.push_back(m.entryId);
        return new QLabel(QString::number(m.entryId));
    });
    router.go(QStringLiteral("/entry?id=x"));
    router.go(QStringLiteral("/entry?id=5"));
    // An id that is no number arrives as -1. Both steps go to the same route, yet the factory runs
    // twice, so a page is not reused when only the query changes.
    EXPECT_EQ(built, (std::vector<std::int64_t>{-1, 5}));
    EXPECT_EQ(qobject_cast<QLabel*>(router.currentPage())->text(), "5");
}

TEST_F(AppRouterTest, PushPopAndGoKeepTheStackRight) {
    EXPECT_FALSE(router.canPop());
    router.push(QStringLiteral("/search"));
    router.push(QStringLiteral("/trash"));
    // The home page and the two pushed ones.
    EXPECT_EQ(router.depth(), 3);
    EXPECT_TRUE(router.canPop());
    // A QPointer turns null when its widget is destroyed, which makes the deletion visible.
    QPointer<QWidget> trashPage = router.currentPage();

    router.pop();
    EXPECT_EQ(router.location(), "/search");
    EXPECT_EQ(view.currentWidget(), router.currentPage());
    // Gives a deletion left to the event loop the chance to happen.
    test::pumpEvents(5);
    EXPECT_TRUE(trashPage.isNull()) << "a popped page is destroyed";

    // go replaces the whole stack, so the depth falls from 2 to 1, and the location is the target
    // of the redirect, not the path asked for.
    router.go(QStringLiteral("/settings/backup-export"));
    EXPECT_EQ(router.depth(), 1);
    EXPECT_EQ(router.location(), "/settings/backup");
    router.pop();
    EXPECT_EQ(router.depth(), 1) << "the last page stays";
}

TEST_F(AppRouterTest, PushForResultCompletesWithThePoppedValue) {
    // The lambda is kept in a variable because its coroutine still uses the captured pointer after
    // suspending, so the lambda must outlive the task. An empty result becomes -1, and any_cast
    // needs the value to be exactly an int.
    auto waitResult = [this]() -> QCoro::Task<int> {
        const QString location = QStringLiteral("/settings/language");
        std::any result = co_await router.pushForResult(location);
        co_return result.has_value() ? std::any_cast<int>(result) : -1;
    };
    // The timer fires while syncWait runs the event loop, by which time the page has been pushed.
    // Popping before that would find only the home page.
    QTimer::singleShot(10, &view, [this] { router.pop(std::any(42)); });
    EXPECT_EQ(test::syncWait(waitResult()), 42);

    // A page replaced by `go` completes without a value.
    QTimer::singleShot(10, &view, [this] { router.go(QStringLiteral("/")); });
    EXPECT_EQ(test::syncWait(waitResult()), -1);
}

} // namespace
} // namespace velkaris
