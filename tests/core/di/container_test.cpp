/*
 * Covers the provider container, which builds a value on first read and keeps it until it is
 * invalidated or the container ends, together with the notifier and AsyncValue types. The sample
 * providers count their builds and record their disposal in globals, since the provider objects
 * are shared by the tests while each container test makes its own container. The later tests need
 * no container and check when a state counts as changed and what survives a reload or a failure.
 */
#include "core/di/async_value.h"
#include "core/di/notifier.h"
#include "core/di/provider_container.h"
#include "core/settings/preference_store.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace velkaris;

namespace {

struct Counter {
    int value;
};

int g_sourceBuilds = 0;
int g_derivedBuilds = 0;
QStringList g_disposed;

const Provider<Counter> sourceProvider{"source", [](Ref& ref) {
                                           ++g_sourceBuilds;
                                           ref.onDispose([] { g_disposed << "source"; });
                                           return std::make_shared<Counter>(Counter{1});
                                       }};
const Provider<Counter> derivedProvider{"derived", [](Ref& ref) {
                                            ++g_derivedBuilds;
                                            ref.onDispose([] { g_disposed << "derived"; });
                                            // Watching ties this value to the source: the source
                                            // is built first (1 + 10 = 11), and invalidating it
                                            // also takes this value down.
                                            return std::make_shared<Counter>(Counter{ref.watch(sourceProvider)->value + 10});
                                        }};
const ProviderFamily<Counter, int> squareFamily{
    "square", [](Ref&, const int& k) { return std::make_shared<Counter>(Counter{k * k}); }};

TEST(ProviderContainer, CreatesOnceRebuildsDependantsAndDisposesInReverse) {
    // The next test uses the same providers and also moves these globals, so the counts must start
    // from zero here.
    g_sourceBuilds = g_derivedBuilds = 0;
    g_disposed.clear();
    {
        ProviderContainer c;
        EXPECT_EQ(c.read(derivedProvider)->value, 11);
        EXPECT_EQ(c.read(derivedProvider)->value, 11);
        EXPECT_EQ(g_derivedBuilds, 1);
        // Disposal runs from the dependant to its source, and the dependant then stays absent
        // until it is read again.
        c.invalidate(sourceProvider);
        EXPECT_FALSE(c.exists(derivedProvider));
        EXPECT_EQ(g_disposed, (QStringList{"derived", "source"}));
        c.read(derivedProvider);
        EXPECT_EQ(g_sourceBuilds, 2);
        g_disposed.clear();
    }
    EXPECT_EQ(g_disposed, (QStringList{"derived", "source"}));
}

TEST(ProviderContainer, OverridesFamiliesAndUnboundPreferences) {
    ProviderContainer c;
    c.overrideWithValue(sourceProvider, std::make_shared<Counter>(Counter{5}));
    EXPECT_EQ(c.read(derivedProvider)->value, 15);
    EXPECT_EQ(c.read(squareFamily(3))->value, 9);
    // Equal keys yield the very same provider object, so reads through separate calls reach one
    // cached value.
    EXPECT_EQ(&squareFamily(3), &squareFamily(3));
    EXPECT_NE(c.read(squareFamily(3)), c.read(squareFamily(4)));
    try {
        c.read(sharedPreferencesProvider);
        FAIL() << "expected a failure";
    } catch (const UnimplementedProviderError& e) {
        EXPECT_STREQ(e.what(), "sharedPreferencesProvider must be overridden in main()");
    }
}

TEST(Notifier, SignalsOnlyOnRealChange) {
    ValueNotifier<int> n(1);
    QSignalSpy spy(&n, &NotifierBase::changed);
    // Equal to the current state, so no signal goes out; the one counted below comes from the step
    // to 2.
    n.setState(1);
    n.setState(2);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(n.state(), 2);
}

TEST(AsyncValue, ReloadKeepsThePreviousValue) {
    auto v = AsyncValue<int>::data(3).reloading();
    EXPECT_TRUE(v.isLoading());
    EXPECT_EQ(v.value(), 3);
    auto failed = v.failed(std::make_exception_ptr(std::runtime_error("x")));
    EXPECT_TRUE(failed.hasError());
    EXPECT_EQ(failed.value(), 3);
}

TEST(AsyncValue, StatesShareOneImmutableValue) {
    using Rows = std::vector<int>;
    const auto v = AsyncValue<Rows>::data(Rows{1, 2, 3});
    // Comparing the shared pointers tests identity; equal contents in a copied vector would not
    // pass.
    const std::shared_ptr<const Rows> snapshot = v.shared();
    // Reloading, refreshing and failing keep the very same value, not a copy.
    EXPECT_EQ(v.reloading().shared(), snapshot);
    EXPECT_EQ(v.refreshing().failed(std::make_exception_ptr(std::runtime_error("x"))).shared(), snapshot);
    // Loading without earlier data has nothing to share: the pointer is null and the optional is
    // empty.
    EXPECT_EQ(AsyncValue<Rows>::loading().shared(), nullptr);
    EXPECT_FALSE(AsyncValue<Rows>::loading().value().has_value());

    // A snapshot outlives the holder's later states unchanged.
    ValueNotifier<AsyncValue<Rows>> holder(v);
    QSignalSpy spy(&holder, &NotifierBase::changed);
    holder.setState(AsyncValue<Rows>::data(Rows{1, 2, 3})); // equal, held apart: no change
    holder.setState(AsyncValue<Rows>::data(Rows{4}));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(*snapshot, (Rows{1, 2, 3}));
    EXPECT_EQ(holder.state().value(), (Rows{4}));
    EXPECT_NE(holder.state(), v);
}

} // namespace
