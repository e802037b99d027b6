#pragma once

// The state of something loaded asynchronously: loading, a value or an error.
// A reload keeps the previous value so screens can go on showing it. Two kinds
// of reload are told apart: a refresh (the same question asked again, after an
// invalidation) keeps showing the old value, a reload after a changed input
// (another filter) shows that it is loading.
//
// The value itself is held immutable and shared: the states a reload, a
// refresh or a carried-over provider make of it are copies of one pointer,
// not of the value (a list of 10,000 rows is never copied to say "loading").

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace velkaris {

template <class T>
class AsyncValue {
public:
    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.m_value = std::make_shared<const std::optional<T>>(std::move(value));
        v.m_isLoading = false;
        return v;
    }
    // A value whose storage its maker keeps track of (a deleter that takes
    // the storage back for the next value); never null, never changed once
    // handed over.
    static AsyncValue fromShared(std::shared_ptr<const std::optional<T>> value) {
        AsyncValue v;
        v.m_value = std::move(value);
        v.m_isLoading = false;
        return v;
    }
    static AsyncValue error(std::exception_ptr error) {
        AsyncValue v;
        v.m_error = std::move(error);
        v.m_isLoading = false;
        return v;
    }

    // Loading again while keeping what was shown before.
    AsyncValue reloading() const {
        AsyncValue v = *this;
        v.m_isLoading = true;
        v.m_isRefreshing = false;
        v.m_error = nullptr;
        return v;
    }
    // Asked again with the same inputs: screens go on showing the value.
    AsyncValue refreshing() const {
        AsyncValue v = reloading();
        v.m_isRefreshing = v.hasValue();
        return v;
    }
    // A failure that keeps the previous value.
    AsyncValue failed(std::exception_ptr error) const {
        AsyncValue v = *this;
        v.m_isLoading = false;
        v.m_isRefreshing = false;
        v.m_error = std::move(error);
        return v;
    }

    bool isLoading() const { return m_isLoading; }
    bool isRefreshing() const { return m_isLoading && m_isRefreshing; }
    // The value a screen shows: present with data, and while refreshing.
    bool showsValue() const { return hasValue() && !m_error && (!m_isLoading || m_isRefreshing); }
    bool hasValue() const { return m_value != nullptr; }
    bool hasError() const { return static_cast<bool>(m_error); }
    const std::optional<T>& value() const { return m_value ? *m_value : none(); }
    // The value as an immutable snapshot (null without one). It stays valid
    // and unchanged whatever states follow, so it can be kept, or read on
    // another thread, without copying the value.
    std::shared_ptr<const T> shared() const {
        return m_value ? std::shared_ptr<const T>(m_value, &**m_value) : nullptr;
    }
    std::exception_ptr errorPtr() const { return m_error; }

    bool operator==(const AsyncValue& o) const {
        return m_isLoading == o.m_isLoading && m_isRefreshing == o.m_isRefreshing && m_error == o.m_error &&
               (m_value == o.m_value || (m_value && o.m_value && **m_value == **o.m_value));
    }

private:
    AsyncValue() = default;
    static const std::optional<T>& none() {
        static const std::optional<T> empty;
        return empty;
    }
    // Null without a value; otherwise never an empty optional.
    std::shared_ptr<const std::optional<T>> m_value;
    std::exception_ptr m_error;
    bool m_isLoading = true;
    bool m_isRefreshing = false;
};

} // namespace velkaris
