#pragma once

// The state of something loaded asynchronously: loading, a value or an error.
// A reload keeps the previous value so screens can go on showing it. Two kinds
// of reload are told apart: a refresh (the same question asked again, after an
// invalidation) keeps showing the old value, a reload after a changed input
// (another filter) shows that it is loading.

#include <exception>
#include <optional>
#include <utility>

namespace velkaris {

template <class T>
class AsyncValue {
public:
    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value) {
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
        v.m_isRefreshing = v.m_value.has_value();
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
    bool showsValue() const { return m_value.has_value() && !m_error && (!m_isLoading || m_isRefreshing); }
    bool hasValue() const { return m_value.has_value(); }
    bool hasError() const { return static_cast<bool>(m_error); }
    const std::optional<T>& value() const { return m_value; }
    std::exception_ptr errorPtr() const { return m_error; }

    bool operator==(const AsyncValue& o) const {
        return m_isLoading == o.m_isLoading && m_isRefreshing == o.m_isRefreshing && m_error == o.m_error &&
               m_value == o.m_value;
    }

private:
    AsyncValue() = default;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    bool m_isLoading = true;
    bool m_isRefreshing = false;
};

} // namespace velkaris
