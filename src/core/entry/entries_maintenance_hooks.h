#pragma once

// The entry store's start-up work as the root view calls it: opening the store
// right after the first frame, the one-time clean-up of all entries and the
// purge of long-trashed entries. The base class does nothing (tests); the
// provider gives the entry store's own.

#include "core/di/provider_container.h"

#include <QCoroTask>

namespace velkaris {

class EntriesMaintenanceHooks {
public:
    virtual ~EntriesMaintenanceHooks() = default;
    // Creates the entry store (and behind it the database) ahead of the first list.
    virtual void warmUp() {}
    virtual QCoro::Task<> runOneTimeCleanup() { co_return; }
    virtual QCoro::Task<> purgeExpiredTrash() { co_return; }
};

// The hooks bound to the entry store (entry_store_maintenance_hooks.cpp).
std::shared_ptr<EntriesMaintenanceHooks> makeEntryStoreMaintenanceHooks(ProviderContainer& container);

inline const Provider<EntriesMaintenanceHooks> entriesMaintenanceHooksProvider{
    "entriesMaintenanceHooksProvider", [](Ref& ref) { return makeEntryStoreMaintenanceHooks(ref.container()); }};

} // namespace velkaris
