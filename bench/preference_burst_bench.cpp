// A window save on the interface thread: four preference values written as
// one background file write, against four whole-file rewrites in place. The
// target is at most 2 ms on the interface thread; the counter prints the
// ratio of the measured time to it.

#include "core/settings/preference_store.h"

#include <QTemporaryDir>

#include <chrono>

#include <benchmark/benchmark.h>

using namespace velkaris;

namespace {

constexpr double kInterfaceLimitMs = 2.0;

// A preference file of an ordinary size: a few dozen settings.
std::shared_ptr<PreferenceStore> filledStore(const QTemporaryDir& dir) {
    auto store = PreferenceStore::open(dir.filePath(QStringLiteral("preferences.json")));
    for (int i = 0; i < 40; ++i)
        store->setString(QStringLiteral("feature_setting_%1").arg(i), QStringLiteral("value"));
    return store;
}

void saveWindow(PreferenceStore& store, int step) {
    store.setDouble(QStringLiteral("desktop_window_width"), 1200 + step % 7);
    store.setDouble(QStringLiteral("desktop_window_height"), 820);
    store.setDouble(QStringLiteral("desktop_window_x"), 40);
    store.setDouble(QStringLiteral("desktop_window_y"), 30);
}

} // namespace

static void BM_WindowSaveAsOneBurst(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = filledStore(dir);
    int step = 0;
    for (auto _ : state) {
        const PreferenceStore::Burst burst(*store);
        saveWindow(*store, ++step);
    }
    store->flush();
}
BENCHMARK(BM_WindowSaveAsOneBurst)->Unit(benchmark::kMicrosecond)->Iterations(200);

static void BM_WindowSaveAsFourWrites(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = filledStore(dir);
    int step = 0;
    for (auto _ : state)
        saveWindow(*store, ++step);
}
BENCHMARK(BM_WindowSaveAsFourWrites)->Unit(benchmark::kMicrosecond)->Iterations(50);

// The time one burst keeps the interface thread, as a share of the 2 ms limit.
static void BM_WindowSaveShareOfLimit(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = filledStore(dir);
    int step = 0;
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            const PreferenceStore::Burst burst(*store);
            saveWindow(*store, ++step);
        }
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        store->flush(); // each save on its own, as a window saves
        state.ResumeTiming();
    }
    state.counters["ratio_to_2ms"] = totalMs / double(state.iterations()) / kInterfaceLimitMs;
}
BENCHMARK(BM_WindowSaveShareOfLimit)->Unit(benchmark::kMicrosecond)->Iterations(200);
