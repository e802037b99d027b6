#pragma once

// A provider whose value is computed by a task: its value is a notifier of
// AsyncValue<T> that starts loading and turns into the task's result or
// failure. After an invalidation the new value starts with the previous data
// (see AsyncValue::refreshing / reloading).
//
// The body is a coroutine that gets the Ref of the build. Tasks start at
// once, so everything before the body's first co_await runs inside the
// build: read and watch providers there, never after a co_await (the Ref is
// gone by then).
//
//     inline const FutureProvider<int> sizeProvider{"sizeProvider", [](Ref& ref) -> QCoro::Task<int> {
//         auto store = ref.watch(storeProvider);
//         co_return co_await store->size();
//     }};

#include "core/di/async_notifier.h"
#include "core/di/provider_container.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace velkaris {

namespace detail {

// Hands the task's outcome to the notifier, unless the value was disposed
// meanwhile (a newer build owns the answer then).
template <class T>
QCoro::Task<> completeAsyncInto(QCoro::Task<T> task, std::weak_ptr<AsyncNotifier<T>> target,
                                std::shared_ptr<bool> alive) {
    try {
        T value = co_await std::move(task);
        if (!*alive) co_return;
        if (auto notifier = target.lock()) notifier->setState(AsyncValue<T>::data(std::move(value)));
    } catch (...) {
        if (!*alive) co_return;
        if (auto notifier = target.lock()) notifier->setState(notifier->state().failed(std::current_exception()));
    }
}

} // namespace detail

template <class T>
class FutureProvider : public Provider<AsyncNotifier<T>> {
public:
    using Body = std::function<QCoro::Task<T>(Ref&)>;

    FutureProvider(const char* name, Body body)
        : Provider<AsyncNotifier<T>>(name, [body = std::move(body)](Ref& ref) { return build(ref, body); }) {}

    std::shared_ptr<void> carryOver(const std::shared_ptr<void>& value) const override {
        return carryAsyncState<T>(value);
    }

    // The build step, also for overrides that keep the provider's behaviour
    // with another body.
    static std::shared_ptr<AsyncNotifier<T>> build(Ref& ref, const Body& body) {
        auto notifier =
            std::make_shared<AsyncNotifier<T>>(initialAsyncState<T>(ref.carried<AsyncValue<T>>(), ref.isRefresh()));
        auto alive = std::make_shared<bool>(true);
        ref.onDispose([alive] { *alive = false; });
        QCoro::Task<T> task = body(ref);
        detail::completeAsyncInto<T>(std::move(task), notifier, alive);
        return notifier;
    }
};

} // namespace velkaris
