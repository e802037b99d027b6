#pragma once

// A provider whose value follows a live source: a notifier of AsyncValue<T>
// that takes every data or error state of the source, mapped to T. The
// source is typically a watched database query, or another asynchronous
// provider's value (then a rebuild answers at once with the source's current
// data, like a stream that replays its latest event).
//
// The source's loading states are not passed on: the provider stays in its
// own loading state (with the previous data after a rebuild) until the
// source's first data.

#include "core/di/async_notifier.h"
#include "core/di/provider_container.h"

#include <functional>
#include <memory>

namespace velkaris {

template <class T>
struct StreamSource {
    // Kept alive for as long as the provider's value lives.
    std::shared_ptr<NotifierBase> notifier;
    // The source's state mapped to the provider's, read on every change.
    std::function<AsyncValue<T>()> current;
};

// A source passed on unchanged.
template <class T>
StreamSource<T> streamOf(std::shared_ptr<AsyncNotifier<T>> source) {
    std::weak_ptr<AsyncNotifier<T>> weak = source;
    return {source, [weak] {
                auto s = weak.lock();
                return s ? s->state() : AsyncValue<T>::loading();
            }};
}

// A source whose data goes through `map`, which gets the source's data as a
// shared snapshot and answers with a state of its own: it may hand out a
// state it kept from an earlier call, which shares its value instead of
// copying it. Errors and loading pass as they are.
template <class T, class S>
StreamSource<T> mapStreamSnapshots(std::shared_ptr<AsyncNotifier<S>> source,
                                   std::function<AsyncValue<T>(const std::shared_ptr<const S>&)> map) {
    std::weak_ptr<AsyncNotifier<S>> weak = source;
    return {source, [weak, map = std::move(map)]() -> AsyncValue<T> {
                auto s = weak.lock();
                if (!s) return AsyncValue<T>::loading();
                const AsyncValue<S>& state = s->state();
                if (state.hasError()) return AsyncValue<T>::error(state.errorPtr());
                if (state.isLoading() || !state.hasValue()) return AsyncValue<T>::loading();
                return map(state.shared());
            }};
}

// A source whose data goes through `map` (errors and loading pass as they are).
template <class T, class S>
StreamSource<T> mapStream(std::shared_ptr<AsyncNotifier<S>> source, std::function<T(const S&)> map) {
    std::function<AsyncValue<T>(const std::shared_ptr<const S>&)> mapped =
        [map = std::move(map)](const std::shared_ptr<const S>& data) { return AsyncValue<T>::data(map(*data)); };
    return mapStreamSnapshots<T, S>(std::move(source), std::move(mapped));
}

template <class T>
class StreamProvider : public Provider<AsyncNotifier<T>> {
public:
    using Body = std::function<StreamSource<T>(Ref&)>;

    StreamProvider(const char* name, Body body)
        : Provider<AsyncNotifier<T>>(name, [body = std::move(body)](Ref& ref) { return build(ref, body); }) {}

    std::shared_ptr<void> carryOver(const std::shared_ptr<void>& value) const override {
        return carryAsyncState<T>(value);
    }

    static std::shared_ptr<AsyncNotifier<T>> build(Ref& ref, const Body& body) {
        auto notifier =
            std::make_shared<AsyncNotifier<T>>(initialAsyncState<T>(ref.carried<AsyncValue<T>>(), ref.isRefresh()));
        StreamSource<T> source = body(ref);
        AsyncNotifier<T>* target = notifier.get();
        auto pull = [target, current = source.current] {
            AsyncValue<T> next = current();
            if (next.hasError()) {
                target->setState(target->state().failed(next.errorPtr()));
            } else if (!next.isLoading()) {
                target->setState(std::move(next));
            }
        };
        // The connection ends with either side; the target owns no source.
        QObject::connect(source.notifier.get(), &NotifierBase::changed, target, pull);
        ref.onDispose([keep = source.notifier] { (void)keep; });
        pull();
        return notifier;
    }
};

} // namespace velkaris
