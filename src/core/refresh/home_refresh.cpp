#include "core/refresh/home_refresh.h"

#include "core/di/async_data_await.h"
#include "core/entry_filter/home_filter_providers.h"
#include "core/refresh/view_refresh_registry.h"

namespace velkaris {

namespace home_refresh_detail {

// The cached home data, in the order it is discarded.
void discardHomeData(ProviderContainer& c) {
    c.invalidate(homeFilteredEntriesProvider);
    c.invalidate(homeFilteredProofStatusesProvider);
    c.invalidate(allEntriesProvider);
    // What the features that show the collection keep of it.
    ViewRefreshRegistry::instance().discard(RefreshedViews::home, c);
}

} // namespace home_refresh_detail

QCoro::Task<> refreshHomeViews(ProviderContainer& container) {
    home_refresh_detail::discardHomeData(container);
    auto repository = container.read(entriesRepositoryProvider);
    co_await repository->getAllEntriesWithTags();
    co_await awaitProviderData(container, homeFilteredEntriesProvider);
    co_await awaitProviderData(container, homeFilteredProofStatusesProvider);
    // What ends a refresh the user asked for (the forced inbox check).
    co_await ViewRefreshRegistry::instance().followUp(RefreshedViews::home, container);
}

void invalidateHomeViewsForRef(ProviderContainer& container, bool proofStatusChanged) {
    home_refresh_detail::discardHomeData(container);
    if (proofStatusChanged) {
        auto epoch = container.read(proofPanelRefreshEpochProvider);
        epoch->setState(epoch->state() + 1);
    }
}

} // namespace velkaris
