#pragma once

// A small provider container: values are declared as `Provider<T>` next to their
// class, created on first read, and disposed in reverse order of creation. A
// provider that `watch`es another is rebuilt after the other is invalidated;
// one that `watchState`s a notifier is also rebuilt whenever that notifier's
// state changes.
//
// Open views follow their providers through listeners (see ProviderWatch):
// when a listened provider is disposed, the container reads it again on the
// next turn of the event loop and tells its listeners, so an invalidation
// re-reads every open view once, however many providers it touched.

#include "core/di/notifier.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace velkaris {

class ProviderContainer;
class ProviderBase;
template <class T>
class Provider;

// Raised when a provider is read that has no working default and was not
// overridden (for example the preference store before `main` bound it).
class UnimplementedProviderError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Raised when creating a provider reads itself, directly or through others.
class ProviderCycleError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Ref {
public:
    Ref(ProviderContainer& container, const ProviderBase* self) : m_container(container), m_self(self) {}

    // Like `watch`, and the provider being built is also disposed (and so
    // rebuilt for its listeners) each time the notifier's state changes.
    template <class N>
    std::shared_ptr<N> watchState(const Provider<N>& p);

    // True when this build follows an `invalidate` of this very provider (a
    // refresh), false for a first build or one after a watched value changed.
    bool isRefresh() const;

    // What the previous value of this provider left for its successor (see
    // ProviderBase::carryOver); null on a first build.
    template <class C>
    std::shared_ptr<C> carried() const;

    // Reads `p` and records the dependency: when `p` is invalidated, the
    // provider being built is disposed and rebuilt on its next read.
    template <class T>
    std::shared_ptr<T> watch(const Provider<T>& p);

    // Reads `p` without recording a dependency.
    template <class T>
    std::shared_ptr<T> read(const Provider<T>& p);

    // Runs when the value being built is disposed.
    void onDispose(std::function<void()> fn);

    ProviderContainer& container() { return m_container; }

private:
    ProviderContainer& m_container;
    const ProviderBase* m_self;
};

class ProviderBase {
public:
    explicit ProviderBase(const char* name) : m_name(name) {}
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;
    virtual ~ProviderBase() = default;
    const char* name() const { return m_name; }

    // What a disposed value hands to the next value of the same provider
    // (asynchronous providers keep their last data this way); null for none.
    virtual std::shared_ptr<void> carryOver(const std::shared_ptr<void>& value) const {
        (void)value;
        return nullptr;
    }

private:
    const char* m_name;
};

template <class T>
class Provider : public ProviderBase {
public:
    using Factory = std::function<std::shared_ptr<T>(Ref&)>;
    Provider(const char* name, Factory factory) : ProviderBase(name), m_factory(std::move(factory)) {}
    const Factory& factory() const { return m_factory; }

private:
    Factory m_factory;
};

// A family of providers told apart by a key. Each key gets its own provider,
// kept for the life of the family, so its address identifies it.
template <class T, class Key>
class ProviderFamily {
public:
    using Factory = std::function<std::shared_ptr<T>(Ref&, const Key&)>;
    ProviderFamily(const char* name, Factory factory) : m_name(name), m_factory(std::move(factory)) {}

    const Provider<T>& operator()(const Key& key) const {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_members.find(key);
        if (it == m_members.end()) {
            auto factory = m_factory;
            auto member = std::make_unique<Provider<T>>(m_name, [factory, key](Ref& ref) { return factory(ref, key); });
            it = m_members.emplace(key, std::move(member)).first;
        }
        return *it->second;
    }

private:
    const char* m_name;
    Factory m_factory;
    mutable std::mutex m_mutex;
    mutable std::map<Key, std::unique_ptr<Provider<T>>> m_members;
};

// Told by the container that a provider it listens to was replaced.
class ProviderListener {
public:
    virtual ~ProviderListener() = default;
    virtual void providerReplaced() = 0;
};

class ProviderContainer {
public:
    ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;
    ~ProviderContainer() { disposeAll(); }

    template <class T>
    std::shared_ptr<T> read(const Provider<T>& p) {
        return std::static_pointer_cast<T>(readErased(&p, [&p](Ref& ref) -> std::shared_ptr<void> {
            return p.factory()(ref);
        }));
    }

    // Replaces the provider's factory in this container. Must be set before the
    // provider is first read.
    template <class T>
    void overrideWith(const Provider<T>& p, typename Provider<T>::Factory factory) {
        assert(m_nodes.find(&p) == m_nodes.end() && "override a provider before it is read");
        m_overrides[&p] = [factory](Ref& ref) -> std::shared_ptr<void> { return factory(ref); };
    }

    template <class T>
    void overrideWithValue(const Provider<T>& p, std::shared_ptr<T> value) {
        overrideWith(p, [value](Ref&) { return value; });
    }

    // Disposes the provider's value and every value that watches it; they are
    // created again on their next read, and listened ones on the next turn of
    // the event loop.
    void invalidate(const ProviderBase& p);

    bool exists(const ProviderBase& p) const { return m_nodes.count(&p) != 0; }

    void disposeAll();

    // Listeners of a provider; a listener must remove itself before it dies.
    void addListener(const ProviderBase& p, ProviderListener* listener);
    void removeListener(const ProviderBase& p, ProviderListener* listener);
    // Re-reads every listened provider that was disposed and tells its
    // listeners now instead of on the next turn of the event loop.
    void flushListeners();
    // Outlives the container as "expired" so late listeners need not touch it.
    std::weak_ptr<void> aliveToken() const { return m_alive; }

private:
    friend class Ref;
    using ErasedFactory = std::function<std::shared_ptr<void>(Ref&)>;

    struct Node {
        std::shared_ptr<void> value;
        std::set<const ProviderBase*> dependants;
        std::vector<std::function<void()>> disposers;
        std::uint64_t order = 0;
    };

    std::shared_ptr<void> readErased(const ProviderBase* p, const ErasedFactory& fallback);
    void addDependency(const ProviderBase* source, const ProviderBase* dependant);
    void addDisposer(const ProviderBase* p, std::function<void()> fn);
    void disposeNode(const ProviderBase* p, bool refresh = false);
    // A watched notifier of `dependant` changed its state.
    void dependencyChanged(const ProviderBase* dependant);
    void scheduleFlush();

    std::map<const ProviderBase*, Node> m_nodes;
    std::map<const ProviderBase*, ErasedFactory> m_overrides;
    std::map<const ProviderBase*, std::vector<std::function<void()>>> m_pendingDisposers;
    std::set<const ProviderBase*> m_building;
    std::uint64_t m_nextOrder = 0;

    std::map<const ProviderBase*, std::vector<ProviderListener*>> m_listeners;
    std::vector<const ProviderBase*> m_replaced;
    std::set<const ProviderBase*> m_refreshed;
    std::map<const ProviderBase*, std::shared_ptr<void>> m_carried;
    std::unique_ptr<QObject> m_scheduler;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    bool m_flushScheduled = false;
    bool m_disposingAll = false;
};

template <class T>
std::shared_ptr<T> Ref::watch(const Provider<T>& p) {
    auto value = m_container.read(p);
    if (m_self) m_container.addDependency(&p, m_self);
    return value;
}

template <class T>
std::shared_ptr<T> Ref::read(const Provider<T>& p) {
    return m_container.read(p);
}

template <class N>
std::shared_ptr<N> Ref::watchState(const Provider<N>& p) {
    static_assert(std::is_base_of_v<NotifierBase, N>, "watchState needs a notifier");
    auto value = watch(p);
    if (m_self) {
        ProviderContainer* container = &m_container;
        const ProviderBase* self = m_self;
        auto connection = std::make_shared<QMetaObject::Connection>(
            QObject::connect(value.get(), &NotifierBase::changed, value.get(),
                             [container, self] { container->dependencyChanged(self); }));
        onDispose([connection] { QObject::disconnect(*connection); });
    }
    return value;
}

template <class C>
std::shared_ptr<C> Ref::carried() const {
    auto it = m_container.m_carried.find(m_self);
    return it == m_container.m_carried.end() ? nullptr : std::static_pointer_cast<C>(it->second);
}

} // namespace velkaris
