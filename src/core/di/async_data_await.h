#pragma once

// Awaiting the data of an asynchronous state holder: completes with its value
// as soon as it is neither loading nor failed, or throws its error.
//
// Only a weak hold is kept while waiting: when the holder is disposed and
// freed meanwhile, the wait ends with ProviderDisposedError instead of
// keeping a dead value (and the waiting coroutine) alive for ever.

#include "core/di/async_notifier.h"
#include "core/di/provider_container.h"
#include "core/tasks/completion_signal.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <stdexcept>

namespace velkaris {

class ProviderDisposedError : public std::runtime_error {
public:
    ProviderDisposedError() : std::runtime_error("the provider was disposed while it was awaited") {}
};

namespace detail {

// Completes `signal` on the holder's next change or its destruction.
inline std::unique_ptr<QObject> armNotifierWait(NotifierBase* notifier, const CompletionSignal& signal) {
    auto context = std::make_unique<QObject>();
    QObject::connect(notifier, &NotifierBase::changed, context.get(), [signal] { signal.complete(); });
    QObject::connect(notifier, &QObject::destroyed, context.get(), [signal] { signal.complete(); });
    return context;
}

} // namespace detail

// The data as a shared snapshot, never copied: for a caller that only reads
// it (a list of 10,000 rows need not be copied to collect its ids).
template <class T>
QCoro::Task<std::shared_ptr<const T>> awaitAsyncSnapshot(std::weak_ptr<AsyncNotifier<T>> holder) {
    for (;;) {
        CompletionSignal next;
        std::unique_ptr<QObject> context;
        {
            auto notifier = holder.lock();
            if (!notifier) throw ProviderDisposedError();
            const AsyncValue<T>& state = notifier->state();
            if (state.hasError()) std::rethrow_exception(state.errorPtr());
            if (!state.isLoading() && state.hasValue()) co_return state.shared();
            context = detail::armNotifierWait(notifier.get(), next);
        }
        co_await next;
    }
}

template <class T>
QCoro::Task<T> awaitAsyncData(std::weak_ptr<AsyncNotifier<T>> holder) {
    auto waiting = awaitAsyncSnapshot<T>(std::move(holder));
    const std::shared_ptr<const T> snapshot = co_await std::move(waiting);
    co_return *snapshot;
}

// The data of the provider's current value; when the provider is replaced
// while waiting, the wait goes on with its new value.
template <class T>
QCoro::Task<T> awaitProviderData(ProviderContainer& container, const Provider<AsyncNotifier<T>>& provider) {
    for (;;) {
        std::weak_ptr<AsyncNotifier<T>> current = container.read(provider);
        try {
            T value = co_await awaitAsyncData<T>(current);
            co_return value;
        } catch (const ProviderDisposedError&) {
            // Replaced: read it again.
        }
    }
}

} // namespace velkaris
