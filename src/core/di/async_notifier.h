#pragma once

// The state holder of an asynchronous provider: a notifier of an AsyncValue.
// A watched query of the database is one too, so either can feed a stream
// provider or be awaited.

#include "core/di/async_value.h"
#include "core/di/notifier.h"

namespace velkaris {

template <class T>
using AsyncNotifier = ValueNotifier<AsyncValue<T>>;

// What a disposed asynchronous value hands to its successor: its last state.
template <class T>
std::shared_ptr<void> carryAsyncState(const std::shared_ptr<void>& value) {
    if (!value) return nullptr;
    return std::make_shared<AsyncValue<T>>(static_cast<AsyncNotifier<T>*>(value.get())->state());
}

// The state a rebuilt asynchronous provider starts in: loading, keeping the
// previous value; shown on as a refresh when the provider itself was
// invalidated, as loading when one of its inputs changed.
template <class T>
AsyncValue<T> initialAsyncState(const std::shared_ptr<AsyncValue<T>>& previous, bool refresh) {
    if (!previous || !previous->hasValue()) return AsyncValue<T>::loading();
    return refresh ? previous->refreshing() : previous->reloading();
}

} // namespace velkaris
