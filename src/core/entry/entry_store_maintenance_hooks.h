#pragma once

// The root view's start-up work bound to the entry store.

#include "core/entry/entries_maintenance_hooks.h"

namespace velkaris {

class EntryStoreMaintenanceHooks : public EntriesMaintenanceHooks {
public:
    explicit EntryStoreMaintenanceHooks(ProviderContainer& container) : m_container(container) {}
    void warmUp() override;
    QCoro::Task<> runOneTimeCleanup() override;
    QCoro::Task<> purgeExpiredTrash() override;

private:
    ProviderContainer& m_container;
};

} // namespace velkaris
