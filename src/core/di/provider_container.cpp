/*
 * Creates provider values on first read, caches them and disposes them together with what was
 * built on them. A read runs the override or the factory with a Ref, then stores the result as a
 * node with its disposers and a creation number. Invalidating only removes nodes; the next read
 * rebuilds them, starting from any state carried over. Listeners are told later, in one queued
 * flush, so a provider replaced several times before it is reported once.
 */
#include "core/di/provider_container.h"

#include <algorithm>

namespace velkaris {

void Ref::onDispose(std::function<void()> fn) {
    if (m_self) m_container.addDisposer(m_self, std::move(fn));
}

// Meaningful only during a build: readErased clears the mark once the new value exists.
bool Ref::isRefresh() const { return m_self && m_container.m_refreshed.count(m_self) != 0; }

ProviderContainer::ProviderContainer() : m_scheduler(std::make_unique<QObject>()) {}

std::shared_ptr<void> ProviderContainer::readErased(const ProviderBase* p, const ErasedFactory& fallback) {
    auto it = m_nodes.find(p);
    if (it != m_nodes.end()) return it->second.value;

    if (m_building.count(p)) {
        throw ProviderCycleError(std::string("provider ") + p->name() + " reads itself while being created");
    }
    m_building.insert(p);
    // Takes the mark off on return and on a throw alike; left behind, it would make a later read
    // look like a cycle.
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
    // What the predecessor left and the refresh mark served this build only.
    m_carried.erase(p);
    m_refreshed.erase(p);
    Node& node = m_nodes[p];
    node.value = value;
    // Counted after the factory has returned, so an input first created during this build has a
    // lower number and disposeAll gets to it later.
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

// During a build the node does not exist yet, so the function waits in m_pendingDisposers until
// readErased moves it to the node or, after a failure, runs it.
void ProviderContainer::addDisposer(const ProviderBase* p, std::function<void()> fn) {
    auto it = m_nodes.find(p);
    if (it != m_nodes.end()) {
        it->second.disposers.push_back(std::move(fn));
    } else {
        m_pendingDisposers[p].push_back(std::move(fn));
    }
}

void ProviderContainer::disposeNode(const ProviderBase* p, bool refresh) {
    auto it = m_nodes.find(p);
    // Already gone: with A feeding B and C, and both feeding D, D is reached twice but disposed
    // once.
    if (it == m_nodes.end()) return;
    // A refresh asks the same questions again, down the whole chain; a
    // changed input is news only to the provider that watched it.
    if (refresh && !m_disposingAll) m_refreshed.insert(p);
    // Dependants go first: they may still use this value while disposing.
    auto dependants = it->second.dependants;
    for (auto* d : dependants) disposeNode(d, refresh);
    // Looked up again, since the dependants' disposers may have changed m_nodes or removed this
    // very node.
    it = m_nodes.find(p);
    if (it == m_nodes.end()) return;
    Node node = std::move(it->second);
    // Out of the map before its disposers run, so one that reads p gets a new value and not the
    // one being torn down.
    m_nodes.erase(it);
    for (auto d = node.disposers.rbegin(); d != node.disposers.rend(); ++d) (*d)();
    if (m_disposingAll) return;
    if (auto carry = p->carryOver(node.value)) m_carried[p] = std::move(carry);
    auto listened = m_listeners.find(p);
    if (listened != m_listeners.end() && !listened->second.empty()) {
        if (std::find(m_replaced.begin(), m_replaced.end(), p) == m_replaced.end()) m_replaced.push_back(p);
        scheduleFlush();
    }
}

void ProviderContainer::invalidate(const ProviderBase& p) { disposeNode(&p, true); }

void ProviderContainer::dependencyChanged(const ProviderBase* dependant) {
    // A change reported while the dependant is still being built is part of
    // that build's input.
    if (m_building.count(dependant)) return;
    disposeNode(dependant, false);
}

void ProviderContainer::scheduleFlush() {
    if (m_flushScheduled) return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(
        m_scheduler.get(),
        [this] {
            // Cleared first, so a listener that invalidates during the flush can schedule the next
            // one.
            m_flushScheduled = false;
            flushListeners();
        },
        Qt::QueuedConnection);
}

void ProviderContainer::flushListeners() {
    // Listeners may invalidate again while they are told; those providers
    // come round in the next flush.
    auto replaced = std::move(m_replaced);
    m_replaced.clear();
    for (const ProviderBase* p : replaced) {
        auto it = m_listeners.find(p);
        if (it == m_listeners.end()) continue;
        const auto listeners = it->second;
        for (ProviderListener* listener : listeners) {
            // Skip a listener that an earlier one removed meanwhile.
            auto now = m_listeners.find(p);
            if (now == m_listeners.end() ||
                std::find(now->second.begin(), now->second.end(), listener) == now->second.end())
                continue;
            listener->providerReplaced();
        }
    }
}

void ProviderContainer::addListener(const ProviderBase& p, ProviderListener* listener) {
    // Kept as a bare pointer and without a check for duplicates: a listener added twice is told
    // twice, and one removal takes out both entries.
    m_listeners[&p].push_back(listener);
}

void ProviderContainer::removeListener(const ProviderBase& p, ProviderListener* listener) {
    auto it = m_listeners.find(&p);
    if (it == m_listeners.end()) return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
    if (list.empty()) m_listeners.erase(it);
}

void ProviderContainer::disposeAll() {
    m_disposingAll = true;
    // The newest node is looked up afresh each time, because one disposal can take several nodes
    // with it.
    while (!m_nodes.empty()) {
        auto newest = std::max_element(m_nodes.begin(), m_nodes.end(),
                                       [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
        disposeNode(newest->first);
    }
    m_carried.clear();
    m_refreshed.clear();
    m_replaced.clear();
    m_disposingAll = false;
}

} // namespace velkaris
