#pragma once

// Cached views that a lower layer asks to be computed again although their own
// providers cannot see the change: every home view after a restore, a sync or
// an erase; every topic view after the topics changed. The layer that makes
// the change names the views; each feature that keeps such views registers
// here, while the program loads, how to discard them (as screens register
// their routes), so the lower layer never includes the feature.

#include <QCoroTask>

#include <functional>
#include <map>
#include <vector>

namespace velkaris {

class ProviderContainer;

enum class RefreshedViews { home, topics };

class ViewRefreshRegistry {
public:
    using Discard = std::function<void(ProviderContainer&)>;
    // Work that ends a refresh the user asked for, once the views are computed again.
    using FollowUp = std::function<QCoro::Task<>(ProviderContainer&)>;

    static ViewRefreshRegistry& instance();

    void addDiscard(RefreshedViews views, Discard discard);
    void addFollowUp(RefreshedViews views, FollowUp followUp);
    // Both run what was registered, in the order of registration.
    void discard(RefreshedViews views, ProviderContainer& container) const;
    QCoro::Task<> followUp(RefreshedViews views, ProviderContainer& container) const;

    // Registers while the process loads:
    //   static const ViewRefreshRegistry::Discarding kTodo{RefreshedViews::home, [](ProviderContainer& c) { ... }};
    struct Discarding {
        Discarding(RefreshedViews views, Discard discard) { instance().addDiscard(views, std::move(discard)); }
    };
    struct FollowingUp {
        FollowingUp(RefreshedViews views, FollowUp followUp) { instance().addFollowUp(views, std::move(followUp)); }
    };

private:
    std::map<RefreshedViews, std::vector<Discard>> m_discards;
    std::map<RefreshedViews, std::vector<FollowUp>> m_followUps;
};

} // namespace velkaris
