/*
 * Binds the start-up hooks to the entry repository, which each call reads anew from the container;
 * the hooks hold the container by reference, so it must outlive them.
 */
#include "core/entry/entry_store_maintenance_hooks.h"

#include "core/entry/entries_repository.h"

namespace velkaris {

// The value is dropped; only the read itself matters here.
void EntryStoreMaintenanceHooks::warmUp() { m_container.read(entriesRepositoryProvider); }

QCoro::Task<> EntryStoreMaintenanceHooks::runOneTimeCleanup() {
    auto repo = m_container.read(entriesRepositoryProvider);
    auto task = repo->cleanupAllEntries();
    co_await std::move(task);
}

QCoro::Task<> EntryStoreMaintenanceHooks::purgeExpiredTrash() {
    auto repo = m_container.read(entriesRepositoryProvider);
    auto task = repo->purgeExpiredTrash();
    co_await std::move(task);
}

std::shared_ptr<EntriesMaintenanceHooks> makeEntryStoreMaintenanceHooks(ProviderContainer& container) {
    return std::make_shared<EntryStoreMaintenanceHooks>(container);
}

} // namespace velkaris
