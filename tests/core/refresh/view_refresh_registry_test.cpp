/*
 * Checks that ViewRefreshRegistry runs the work registered for a view and leaves other views
 * alone. Each view has two kinds: discards, which run at once, and follow-ups, which are
 * coroutines to be awaited afterwards. The callbacks write their names into one list, which shows
 * both what ran and in which order.
 */
#include "core/di/provider_container.h"
#include "core/refresh/view_refresh_registry.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QStringList>

namespace velkaris {
namespace {

// A registry of its own: the program's one holds the features' registrations.
TEST(ViewRefreshRegistryTest, RunsOnlyTheNamedViewsInTheOrderTheyRegistered) {
    ViewRefreshRegistry registry;
    QStringList ran;
    registry.addDiscard(RefreshedViews::home, [&](ProviderContainer&) { ran << "home 1"; });
    registry.addDiscard(RefreshedViews::topics, [&](ProviderContainer&) { ran << "topics"; });
    registry.addDiscard(RefreshedViews::home, [&](ProviderContainer&) { ran << "home 2"; });
    registry.addFollowUp(RefreshedViews::home, [&](ProviderContainer&) -> QCoro::Task<> {
        // The first follow-up sleeps while the second is ready at once. Were they started
        // together, "follow-up 2" would come first, so the expected order proves that each is
        // awaited before the next begins.
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        ran << "follow-up 1";
    });
    registry.addFollowUp(RefreshedViews::home, [&](ProviderContainer&) -> QCoro::Task<> {
        ran << "follow-up 2";
        co_return;
    });
    ProviderContainer container;

    registry.discard(RefreshedViews::home, container);
    syncWait(registry.followUp(RefreshedViews::home, container));
    EXPECT_EQ(ran, (QStringList{"home 1", "home 2", "follow-up 1", "follow-up 2"}));

    ran.clear();
    registry.discard(RefreshedViews::topics, container);
    syncWait(registry.followUp(RefreshedViews::topics, container));
    EXPECT_EQ(ran, QStringList{"topics"});
}

} // namespace
} // namespace velkaris
