#pragma once

// The entry store's start-up work as the root view calls it: opening the store
// right after the first frame, the one-time clean-up of all entries and the
// purge of long-trashed entries. The entry store binds the real operations;
// until then they do nothing.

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

inline const Provider<EntriesMaintenanceHooks> entriesMaintenanceHooksProvider{
    "entriesMaintenanceHooksProvider", [](Ref&) { return std::make_shared<EntriesMaintenanceHooks>(); }};

} // namespace velkaris
