/*
 * Stores callbacks per view group and runs them one after another; a group nobody registered for
 * is silently skipped.
 */
#include "core/refresh/view_refresh_registry.h"

namespace velkaris {

// Built on first use, so static registrars in other source files can call it whatever order they
// are initialised in.
ViewRefreshRegistry& ViewRefreshRegistry::instance() {
    static ViewRefreshRegistry registry;
    return registry;
}

void ViewRefreshRegistry::addDiscard(RefreshedViews views, Discard discard) {
    m_discards[views].push_back(std::move(discard));
}

void ViewRefreshRegistry::addFollowUp(RefreshedViews views, FollowUp followUp) {
    m_followUps[views].push_back(std::move(followUp));
}

void ViewRefreshRegistry::discard(RefreshedViews views, ProviderContainer& container) const {
    auto it = m_discards.find(views);
    if (it == m_discards.end()) return;
    for (const Discard& discard : it->second) discard(container);
}

QCoro::Task<> ViewRefreshRegistry::followUp(RefreshedViews views, ProviderContainer& container) const {
    auto it = m_followUps.find(views);
    // Each step is awaited before the next starts, and an exception from one skips the rest.
    if (it == m_followUps.end()) co_return;
    // Registration ends before the program runs: the list stays as it is
    // while one step waits.
    for (const FollowUp& step : it->second) co_await step(container);
}

} // namespace velkaris
