/*
 * Tests providers whose value changes over time: futures run as coroutines, streams mapped from a
 * source, and watches that report changes to an owner. Setting the input's state invalidates what
 * was built from it, and the next read yields a new holder, so the tests read through the
 * container again rather than rely on an old pointer. Several results arrive through the event
 * loop, which syncWait and pumpEvents keep running.
 */
#include "core/di/async_data_await.h"
#include "core/di/future_provider.h"
#include "core/di/provider_watch.h"
#include "core/di/stream_provider.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoroTimer>

using namespace velkaris;
using velkaris::test::pumpEvents;
using velkaris::test::syncWait;

namespace {

using IntNotifier = ValueNotifier<int>;

const Provider<IntNotifier> inputProvider{"input", [](Ref&) { return std::make_shared<IntNotifier>(1); }};
const Provider<AsyncNotifier<int>> sourceStreamProvider{
    "sourceStream", [](Ref&) { return std::make_shared<AsyncNotifier<int>>(AsyncValue<int>::loading()); }};

int g_futureRuns = 0;

// Doubles the input after a short wait.
const FutureProvider<int> doubledProvider{"doubled", [](Ref& ref) -> QCoro::Task<int> {
                                              ++g_futureRuns;
                                              // Read before the wait, so a run finishes with the
                                              // input it started on; a change in the meantime is
                                              // answered by a new build, not by this one.
                                              const int input = ref.watchState(inputProvider)->state();
                                              QTimer timer;
                                              timer.start(5);
                                              co_await timer;
                                              // Thrown inside the coroutine, so it is stored in
                                              // the task and turns up as an error state instead of
                                              // leaving the call that reads the provider.
                                              if (input < 0) throw std::runtime_error("negative");
                                              co_return input * 2;
                                          }};

// The source plus the input, updated on every emission of the source.
const StreamProvider<int> sumProvider{"sum", [](Ref& ref) {
                                          const int input = ref.watchState(inputProvider)->state();
                                          // Holds a copy of the input, so the mapping is fixed for
                                          // one build; a new input needs a new mapping.
                                          std::function<int(const int&)> add = [input](const int& v) {
                                              return v + input;
                                          };
                                          return mapStream<int, int>(ref.watch(sourceStreamProvider), add);
                                      }};

TEST(FutureProvider, LoadsThenRefreshesKeepingDataAndReloadsShowingLoadingOnInputChange) {
    g_futureRuns = 0;
    ProviderContainer c;
    auto first = c.read(doubledProvider);
    EXPECT_TRUE(first->state().isLoading());
    EXPECT_FALSE(first->state().showsValue());
    EXPECT_EQ(syncWait(awaitProviderData(c, doubledProvider)), 2);

    // A refresh keeps the old data on screen while it runs.
    c.invalidate(doubledProvider);
    // Nothing the provider depends on has changed, which is what makes this a refresh: the state
    // still shows 2. After the input change below, the state holds 2 but no longer shows it.
    auto refreshed = c.read(doubledProvider);
    EXPECT_TRUE(refreshed->state().isRefreshing());
    EXPECT_TRUE(refreshed->state().showsValue());
    EXPECT_EQ(refreshed->state().value(), 2);

    // A changed input shows loading, with the old value still at hand.
    c.read(inputProvider)->setState(5);
    auto reloaded = c.read(doubledProvider);
    EXPECT_NE(reloaded, refreshed);
    EXPECT_TRUE(reloaded->state().isLoading());
    EXPECT_FALSE(reloaded->state().isRefreshing());
    EXPECT_FALSE(reloaded->state().showsValue());
    EXPECT_EQ(syncWait(awaitProviderData(c, doubledProvider)), 10);

    // The superseded build's late answer never reaches anyone.
    pumpEvents(20);
    // The 20 ms are well past the 5 ms wait, so the old run has had time to finish, yet its holder
    // still shows loading.
    EXPECT_EQ(refreshed->state().isLoading(), true);

    c.read(inputProvider)->setState(-1);
    EXPECT_THROW(syncWait(awaitProviderData(c, doubledProvider)), std::runtime_error);
    EXPECT_TRUE(c.read(doubledProvider)->state().hasError());
    EXPECT_EQ(c.read(doubledProvider)->state().value(), 10) << "a failure keeps the last data";
}

TEST(StreamProvider, FollowsItsSourceAndAnswersAtOnceAfterAnInputChange) {
    ProviderContainer c;
    auto source = c.read(sourceStreamProvider);
    auto sum = c.read(sumProvider);
    EXPECT_TRUE(sum->state().isLoading());
    source->setState(AsyncValue<int>::data(10));
    EXPECT_EQ(sum->state().value(), 11);
    source->setState(AsyncValue<int>::data(20));
    EXPECT_EQ(sum->state().value(), 21);

    // The new value takes the source's current data right away.
    c.read(inputProvider)->setState(3);
    EXPECT_EQ(c.read(sumProvider)->state().value(), 23);
    EXPECT_FALSE(c.read(sumProvider)->state().isLoading());

    source->setState(source->state().failed(std::make_exception_ptr(std::runtime_error("db"))));
    EXPECT_TRUE(c.read(sumProvider)->state().hasError());
    EXPECT_EQ(c.read(sumProvider)->state().value(), 23);
}

TEST(ProviderWatch, FollowsStateChangesAndInvalidationsUntilItsOwnerDies) {
    ProviderContainer c;
    auto owner = std::make_unique<QObject>();
    int calls = 0;
    // The owner, not this pointer, controls how long the watch lives, so it must not be used after
    // owner.reset().
    auto* watch = watchProvider(c, sumProvider, owner.get(), [&] { ++calls; });
    c.read(sourceStreamProvider)->setState(AsyncValue<int>::data(1));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(watch->value()->state().value(), 2);

    // Three invalidations in one turn re-read the view once.
    auto before = watch->value();
    c.invalidate(sumProvider);
    c.invalidate(sumProvider);
    c.read(inputProvider)->setState(2);
    EXPECT_EQ(watch->value(), before) << "views follow on the next turn";
    // The invalidations collapse into one re-read: calls goes from 1 to 2, and the source's 1 plus
    // the new input 2 gives 3.
    pumpEvents(0);
    EXPECT_EQ(calls, 2);
    EXPECT_NE(watch->value(), before);
    EXPECT_EQ(watch->value()->state().value(), 3);

    // The new value is followed too.
    c.read(sourceStreamProvider)->setState(AsyncValue<int>::data(7));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(watch->value()->state().value(), 9);

    owner.reset();
    c.invalidate(sumProvider);
    pumpEvents(0);
    EXPECT_FALSE(c.exists(sumProvider)) << "nobody listens any more, so nothing is rebuilt";
}

TEST(ProviderWatch, OutlivingItsContainerIsHarmless) {
    auto owner = std::make_unique<QObject>();
    {
        ProviderContainer c;
        // The container dies first here, so the watch is destroyed with its owner at a time when
        // there is no container left to turn to.
        watchProvider(c, inputProvider, owner.get(), [] {});
    }
    owner.reset();
    SUCCEED();
}

TEST(AwaitAsyncData, EndsWhenTheHolderIsFreed) {
    auto holder = std::make_shared<AsyncNotifier<int>>(AsyncValue<int>::loading());
    // Taking a weak pointer by value keeps it in the coroutine frame without keeping the holder
    // alive; a shared one would stop reset() from freeing it.
    auto wait = [](std::weak_ptr<AsyncNotifier<int>> weak) -> QCoro::Task<int> {
        co_return co_await awaitAsyncData<int>(weak);
    };
    // QCoro tasks start at once, so the wait is already in place when the timer frees the holder.
    auto task = wait(holder);
    QTimer::singleShot(5, [&holder] { holder.reset(); });
    EXPECT_THROW(syncWait(std::move(task)), ProviderDisposedError);
}

} // namespace
