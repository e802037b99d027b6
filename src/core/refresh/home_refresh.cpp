#include "core/refresh/home_refresh.h"

#include "core/di/async_data_await.h"
#include "features/birthdays/data/birthday_providers.h"
#include "features/email/data/email_auto_runner.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/home/data/home_storage_providers.h"
#include "features/todo/data/todo_providers.h"

namespace velkaris {

namespace home_refresh_detail {

// The cached home data, in the order it is discarded.
void discardHomeData(ProviderContainer& c) {
    c.invalidate(homeFilteredEntriesProvider);
    c.invalidate(homeFilteredProofStatusesProvider);
    c.invalidate(allEntriesProvider);
    c.invalidate(todoEntriesProvider);
    c.invalidate(birthdaysEntriesProvider);
    c.invalidate(birthdayViewsProvider);
    c.invalidate(databaseFileSizeProvider);
    c.invalidate(totalStorageSizeProvider);
    c.invalidate(entryIdsWithAttachmentsProvider);
}

} // namespace home_refresh_detail

QCoro::Task<> refreshHomeViews(ProviderContainer& container) {
    home_refresh_detail::discardHomeData(container);
    auto repository = container.read(entriesRepositoryProvider);
    co_await repository->getAllEntriesWithTags();
    co_await awaitProviderData(container, homeFilteredEntriesProvider);
    co_await awaitProviderData(container, homeFilteredProofStatusesProvider);
    auto email = container.read(emailAutoRunnerProvider);
    co_await email->tick(true);
}

void invalidateHomeViewsForRef(ProviderContainer& container, bool proofStatusChanged) {
    home_refresh_detail::discardHomeData(container);
    if (proofStatusChanged) {
        auto epoch = container.read(proofPanelRefreshEpochProvider);
        epoch->setState(epoch->state() + 1);
    }
}

} // namespace velkaris
