#pragma once

// State holders: a notifier keeps one value and tells its listeners when the
// value is replaced. Widgets subscribe with `listenTo`, which ties the
// subscription to the widget's lifetime.

#include <QObject>

#include <utility>

namespace velkaris {

class NotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

template <class T>
class ValueNotifier : public NotifierBase {
public:
    explicit ValueNotifier(T initial = T{}, QObject* parent = nullptr)
        : NotifierBase(parent), m_state(std::move(initial)) {}

    const T& state() const { return m_state; }

    // Replaces the state; listeners hear of it only when it actually differs.
    void setState(T value) {
        if constexpr (requires(const T& a, const T& b) { a == b; }) {
            if (value == m_state) return;
        }
        m_state = std::move(value);
        Q_EMIT changed();
    }

protected:
    T m_state;
};

// Calls `fn` on every change of `notifier` while `context` lives.
template <class F>
QMetaObject::Connection listenTo(const NotifierBase* notifier, const QObject* context, F&& fn) {
    return QObject::connect(notifier, &NotifierBase::changed, context, std::forward<F>(fn));
}

} // namespace velkaris
