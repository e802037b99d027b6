#pragma once

// A widget's subscription to a provider, tied to the widget's lifetime (it
// is a child of the owner). It calls `onChange` when the provider's notifier
// changes its state and when the provider was invalidated and read anew, so
// an open view always shows the current value.
//
//     m_entries = watchProvider(container, homeFilteredEntriesProvider, this, [this] { rebuild(); });
//     ... m_entries->value()->state() ...

#include "core/di/notifier.h"
#include "core/di/provider_container.h"

#include <QObject>

#include <functional>
#include <memory>
#include <type_traits>

namespace velkaris {

template <class T>
class ProviderWatch : public QObject, private ProviderListener {
public:
    ProviderWatch(ProviderContainer& container, const Provider<T>& provider, QObject* owner,
                  std::function<void()> onChange)
        : QObject(owner), m_container(&container), m_alive(container.aliveToken()), m_provider(&provider),
          m_onChange(std::move(onChange)) {
        container.addListener(provider, this);
        attach(container.read(provider));
    }
    ~ProviderWatch() override {
        if (!m_alive.expired()) m_container->removeListener(*m_provider, this);
    }

    const std::shared_ptr<T>& value() const { return m_value; }

    // While `hidden` holds, a replaced value is not read (and so not worked
    // out): the watch only tells its owner, which calls `catchUp` once it
    // shows the value again.
    void deferWhile(std::function<bool()> hidden) { m_deferWhile = std::move(hidden); }
    void catchUp() {
        if (!m_stale) return;
        m_stale = false;
        auto next = m_container->read(*m_provider);
        if (next != m_value) attach(std::move(next));
    }
    T* operator->() const { return m_value.get(); }
    T& operator*() const { return *m_value; }

private:
    void providerReplaced() override {
        if (m_deferWhile && m_deferWhile()) {
            m_stale = true;
            if (m_onChange) m_onChange();
            return;
        }
        m_stale = false;
        auto next = m_container->read(*m_provider);
        if (next == m_value) return;
        attach(std::move(next));
        if (m_onChange) m_onChange();
    }

    void attach(std::shared_ptr<T> value) {
        QObject::disconnect(m_connection);
        m_value = std::move(value);
        if constexpr (std::is_base_of_v<NotifierBase, T>) {
            m_connection = QObject::connect(m_value.get(), &NotifierBase::changed, this, [this] {
                if (m_onChange) m_onChange();
            });
        }
    }

    ProviderContainer* m_container;
    std::weak_ptr<void> m_alive;
    const Provider<T>* m_provider;
    std::function<void()> m_onChange;
    std::shared_ptr<T> m_value;
    QMetaObject::Connection m_connection;
    std::function<bool()> m_deferWhile;
    bool m_stale = false;
};

template <class T>
ProviderWatch<T>* watchProvider(ProviderContainer& container, const Provider<T>& provider, QObject* owner,
                                std::function<void()> onChange) {
    return new ProviderWatch<T>(container, provider, owner, std::move(onChange));
}

} // namespace velkaris
