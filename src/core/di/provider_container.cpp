#include "core/di/provider_container.h"

#include <algorithm>

namespace velkaris {

void Ref::onDispose(std::function<void()> fn) {
    if (m_self) m_container.addDisposer(m_self, std::move(fn));
}

std::shared_ptr<void> ProviderContainer::readErased(const ProviderBase* p, const ErasedFactory& fallback) {
    auto it = m_nodes.find(p);
    if (it != m_nodes.end()) return it->second.value;

    if (m_building.count(p)) {
        throw ProviderCycleError(std::string("provider ") + p->name() + " reads itself while being created");
    }
    m_building.insert(p);
    struct Unmark {
        std::set<const ProviderBase*>& set;
        const ProviderBase* p;
        ~Unmark() { set.erase(p); }
    } unmark{m_building, p};

    Ref ref(*this, p);
    std::shared_ptr<void> value;
    try {
        auto ov = m_overrides.find(p);
        value = ov != m_overrides.end() ? ov->second(ref) : fallback(ref);
    } catch (...) {
        // A failed creation leaves nothing behind: run what it registered.
        auto pending = std::move(m_pendingDisposers[p]);
        m_pendingDisposers.erase(p);
        for (auto d = pending.rbegin(); d != pending.rend(); ++d) (*d)();
        throw;
    }
    Node& node = m_nodes[p];
    node.value = value;
    node.order = m_nextOrder++;
    auto pending = m_pendingDisposers.find(p);
    if (pending != m_pendingDisposers.end()) {
        node.disposers = std::move(pending->second);
        m_pendingDisposers.erase(pending);
    }
    return value;
}

void ProviderContainer::addDependency(const ProviderBase* source, const ProviderBase* dependant) {
    auto it = m_nodes.find(source);
    if (it != m_nodes.end()) it->second.dependants.insert(dependant);
}

void ProviderContainer::addDisposer(const ProviderBase* p, std::function<void()> fn) {
    auto it = m_nodes.find(p);
    if (it != m_nodes.end()) {
        it->second.disposers.push_back(std::move(fn));
    } else {
        m_pendingDisposers[p].push_back(std::move(fn));
    }
}

void ProviderContainer::disposeNode(const ProviderBase* p) {
    auto it = m_nodes.find(p);
    if (it == m_nodes.end()) return;
    // Dependants go first: they may still use this value while disposing.
    auto dependants = it->second.dependants;
    for (auto* d : dependants) disposeNode(d);
    it = m_nodes.find(p);
    if (it == m_nodes.end()) return;
    Node node = std::move(it->second);
    m_nodes.erase(it);
    for (auto d = node.disposers.rbegin(); d != node.disposers.rend(); ++d) (*d)();
}

void ProviderContainer::invalidate(const ProviderBase& p) { disposeNode(&p); }

void ProviderContainer::disposeAll() {
    while (!m_nodes.empty()) {
        auto newest = std::max_element(m_nodes.begin(), m_nodes.end(),
                                       [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
        disposeNode(newest->first);
    }
}

} // namespace velkaris
