// The home list over a heavy collection (10,000 roots, 2,000 revisions, three
// tags each; 15 % of the roots with an attachment):
//   - a new filter (a typed query, then a tag) applied and the list redrawn
//     within one frame (16 ms);
//   - after a write, the new filtered list within 50 ms of the store's
//     emission, and the list's rows rebuilt from it;
//   - the store's list of all entries read again after one save: kept rows
//     with the changed one re-read, against reading every row (what the
//     watched list did before);
//   - scrolling through the shown rows at 60 frames a second (16.7 ms a
//     frame: one scroll step and its repaint).
// Each prints its ratio to the limit.

#include "bench_support.h"
#include "support/generated_collection.h"

#include "core/database/database_provider.h"
#include "core/di/async_data_await.h"
#include "core/entry/entry_display_rows_reader.h"
#include "core/entry/entry_store_statements.h"
#include "core/settings/preference_store.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/home/presentation/recent_entries_list.h"
#include "shared/utils/clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>

using namespace velkaris;
using namespace velkaris::bench;
using Steady = std::chrono::steady_clock;

namespace {

// Runs the event loop for `ms` milliseconds (at least one pass).
void pump(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
}

struct HomeFixture {
    GeneratedCollection collection{homeBenchShape()};
    ProviderContainer container;
    std::unique_ptr<RecentEntriesList> list;

    HomeFixture() {
        auto attachments = [](SqlConnection& c) {
            c.exec("BEGIN");
            // 15 % of the roots carry one attachment row.
            c.exec("INSERT INTO attachments (entry_id, file_name, relative_path, kind, created_at) "
                   "SELECT id, 'a.png', 'a' || id || '.png', 'image', created_at FROM entries "
                   "WHERE derived_from_entry_id IS NULL AND id % 20 < 3");
            c.exec("COMMIT");
            return 0;
        };
        await(collection.worker().run(std::move(attachments)));
        container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
        container.overrideWithValue(databaseProvider, collection.sharedWorker());
        list = std::make_unique<RecentEntriesList>(container);
        list->resize(1200, 800);
        list->show();
        await(awaitProviderData(container, homeFilteredEntriesProvider));
        pump(50);
        list->rebuildNow();
        list->finishBuilding();
    }
};

void BM_HomeNewFilterRedrawn(benchmark::State& state) {
    HomeFixture f;
    // A query is typed after the list has been shown for a moment: by then
    // the texts the filter searches have been prepared on a worker, and the
    // machine has gone quiet (the first round meets cold caches and idle
    // threads, and is often the slowest).
    auto texts = f.container.read(homeFilterTextCacheProvider);
    for (int i = 0; i < 500 && texts->isWarming(); ++i) pump(10);
    pump(1000);
    double firstRound = 0;
    auto filter = f.container.read(homeSearchFilterProvider);
    int round = 0;
    double worst = 0;
    double filterTotal = 0;
    double rebuildTotal = 0;
    double paintTotal = 0;
    double cpuTotal = 0;
    double worstCpu = 0;
    std::vector<double> cpus;
    double afterTotal = 0;
    // Per kind of round (typed query, tag, cleared): the worst round and the
    // summed filter, rows and paint times.
    struct Kind {
        double worst = 0, filter = 0, rows = 0, paint = 0, worstCpu = 0, filterAllThreads = 0, after = 0;
        int n = 0;
    } kinds[3];
    for (auto _ : state) {
        HomeSearchFilter next;
        const int kind = round % 3;
        // A typed query, then a tag, then cleared again.
        switch (round++ % 3) {
        case 0: next.query = QStringLiteral("note %1").arg(round % 97); break;
        case 1: next.tags = {GeneratedCollection::catalogTag(round % 2000)}; break;
        default: break;
        }
        const double cpuStart = threadCpuMs();
        const double allStart = processCpuMs();
        const auto start = Steady::now();
        filter->setState(next);
        f.container.flushListeners();
        const auto filtered = Steady::now();
        const double filterAllThreads = processCpuMs() - allStart;
        f.list->rebuildNow();
        const auto rebuilt = Steady::now();
        f.list->repaint();
        const double ms = millisBetween(start, Steady::now());
        const double cpu = threadCpuMs() - cpuStart;
        cpuTotal += cpu;
        worstCpu = std::max(worstCpu, cpu);
        cpus.push_back(cpu);
        // What the list leaves for the next turns (the counts of a new list)
        // runs before the next round, after the frame.
        const double afterStart = threadCpuMs();
        QCoreApplication::processEvents();
        afterTotal += threadCpuMs() - afterStart;
        kinds[kind].after += threadCpuMs() - afterStart;
        filterTotal += millisBetween(start, filtered);
        rebuildTotal += millisBetween(filtered, rebuilt);
        paintTotal += millisBetween(rebuilt, Steady::now());
        Kind& k = kinds[kind];
        k.worst = std::max(k.worst, ms);
        k.filter += millisBetween(start, filtered);
        k.rows += millisBetween(filtered, rebuilt);
        k.paint += ms - millisBetween(start, rebuilt);
        k.worstCpu = std::max(k.worstCpu, cpu);
        k.filterAllThreads += filterAllThreads;
        ++k.n;
        worst = std::max(worst, ms);
        if (round == 1) firstRound = ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_to_16ms"] = worst / 16.0;
    // At 100,000 entries (VELKARIS_BENCH_ROOTS) a round may take 50 ms.
    state.counters["worst_to_50ms"] = worst / 50.0;
    state.counters["first_round_ms"] = firstRound;
    // Where the time goes, per round: the filter, the list's rows, the paint.
    const double n = std::max<double>(1, double(state.iterations()));
    state.counters["filter_ms"] = filterTotal / n;
    state.counters["rows_ms"] = rebuildTotal / n;
    state.counters["paint_ms"] = paintTotal / n;
    // The interface thread's own CPU time per round, apart from the machine's
    // load.
    state.counters["cpu_ms"] = cpuTotal / n;
    std::sort(cpus.begin(), cpus.end());
    state.counters["median_cpu_ms"] = cpus.empty() ? 0 : cpus[cpus.size() / 2];
    state.counters["after_frame_cpu_ms"] = afterTotal / n;
    state.counters["worst_cpu_ms"] = worstCpu;
    state.counters["worst_cpu_to_16ms"] = worstCpu / 16.0;
    const char* names[] = {"query", "tag", "cleared"};
    for (int i = 0; i < 3; ++i) {
        const double m = std::max(1, kinds[i].n);
        const std::string name = names[i];
        state.counters[name + "_worst_ms"] = kinds[i].worst;
        state.counters[name + "_filter_ms"] = kinds[i].filter / m;
        state.counters[name + "_rows_ms"] = kinds[i].rows / m;
        state.counters[name + "_paint_ms"] = kinds[i].paint / m;
        // The interface thread's worst round, and the filter's CPU time on
        // every thread (helpers included) per round.
        state.counters[name + "_worst_cpu_ms"] = kinds[i].worstCpu;
        state.counters[name + "_filter_all_threads_cpu_ms"] = kinds[i].filterAllThreads / m;
        state.counters[name + "_after_frame_cpu_ms"] = kinds[i].after / m;
    }
}
BENCHMARK(BM_HomeNewFilterRedrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The first typed query after a save: the new list's texts come over from
// the list before on a worker while the user starts to type (a quarter of a
// second here), so the query searches as fast as on an unchanged list.
void BM_HomeFirstQueryAfterSave(benchmark::State& state) {
    HomeFixture f;
    auto texts = f.container.read(homeFilterTextCacheProvider);
    for (int i = 0; i < 500 && texts->isWarming(); ++i) pump(10);
    pump(500);
    auto& repo = *f.container.read(entriesRepositoryProvider);
    auto filter = f.container.read(homeSearchFilterProvider);
    double worst = 0;
    double worstCpu = 0;
    int n = 0;
    int carried = 0;
    for (auto _ : state) {
        const auto before = texts->currentList();
        await(repo.addEntry(QStringLiteral("saved note %1").arg(n), {QStringLiteral("BENCH")}, std::nullopt));
        // Until the store's new list is there (a save reads the changed row
        // again on the database's thread), then a quarter of a second.
        for (int i = 0; i < 300 && texts->currentList() == before; ++i) pump(10);
        pump(250);
        carried += texts->textsInOrder(*texts->currentList()) ? 1 : 0;
        HomeSearchFilter next;
        next.query = QStringLiteral("note %1").arg(n++ % 97);
        const double cpuStart = threadCpuMs();
        const auto start = Steady::now();
        filter->setState(next);
        f.container.flushListeners();
        f.list->rebuildNow();
        f.list->repaint();
        const double ms = millisBetween(start, Steady::now());
        worstCpu = std::max(worstCpu, threadCpuMs() - cpuStart);
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
        filter->setState(HomeSearchFilter::empty());
        f.container.flushListeners();
        pump(20);
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_to_50ms"] = worst / 50.0;
    state.counters["worst_cpu_ms"] = worstCpu;
    // Rounds whose list had its texts in order before the query came.
    state.counters["carried"] = carried;
}
BENCHMARK(BM_HomeFirstQueryAfterSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HomeFilteredListAfterEmission(benchmark::State& state) {
    HomeFixture f;
    auto& repo = *f.container.read(entriesRepositoryProvider);
    auto source = f.container.read(allEntriesProvider);
    double worstFilter = 0;
    double worstRows = 0;
    int n = 0;
    // The store's emission is noted first: the filtered list is built again
    // so that it hears of each emission after this hook.
    Steady::time_point emitted;
    QObject hook;
    QObject::connect(source.get(), &NotifierBase::changed, &hook, [&] { emitted = Steady::now(); });
    f.container.invalidate(homeFilteredEntriesProvider);
    await(awaitProviderData(f.container, homeFilteredEntriesProvider));
    pump(10);
    for (auto _ : state) {
        Steady::time_point filtered;
        QObject context;
        auto filteredNow = f.container.read(homeFilteredEntriesProvider);
        QObject::connect(filteredNow.get(), &NotifierBase::changed, &context, [&] { filtered = Steady::now(); });
        const QStringList tags{GeneratedCollection::catalogTag(n % 2000)};
        await(repo.addEntry(QStringLiteral("benchmark note %1").arg(n++), tags, std::nullopt));
        while (filtered == Steady::time_point{}) pump(1);
        const auto rowsStart = Steady::now();
        f.list->rebuildNow();
        f.list->repaint();
        const double rowsMs = millisBetween(rowsStart, Steady::now());
        const double filterMs = millisBetween(emitted, filtered);
        worstFilter = std::max(worstFilter, filterMs);
        worstRows = std::max(worstRows, rowsMs);
        state.SetIterationTime((filterMs + rowsMs) / 1000.0);
    }
    state.counters["worst_filter_ms"] = worstFilter;
    state.counters["worst_filter_to_50ms"] = worstFilter / 50.0;
    state.counters["worst_rows_ms"] = worstRows;
}
BENCHMARK(BM_HomeFilteredListAfterEmission)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_StoreListReadAfterSave(benchmark::State& state) {
    GeneratedCollection collection{homeBenchShape()};
    auto reader = std::make_shared<EntryDisplayRowsReader>();
    await(collection.worker().run([reader](SqlConnection& c) { return reader->read(c).size(); }));
    double keptTotal = 0;
    double fullTotal = 0;
    double worstKept = 0;
    bool same = true;
    int n = 0;
    for (auto _ : state) {
        const auto [keptMs, fullMs, equal] = await(collection.worker().run([reader, n](SqlConnection& c) {
            c.transaction([&] {
                EntryStoreStatements(c).insertEntry(NewEntry{QStringLiteral("benchmark note %1").arg(n),
                                                             {QStringLiteral("A"), QStringLiteral("B")},
                                                             std::nullopt, {}, {}, Instant::fromSeconds(1700000000 + n),
                                                             Instant::fromSeconds(1700000000 + n), std::nullopt});
            });
            const auto t0 = Steady::now();
            const auto kept = reader->read(c);
            const auto t1 = Steady::now();
            const auto full = EntryStoreStatements(c).displayRows();
            const auto t2 = Steady::now();
            return std::tuple(millisBetween(t0, t1), millisBetween(t1, t2), reader->lastReadWasPartial() && kept == full);
        }));
        ++n;
        same = same && equal;
        keptTotal += keptMs;
        fullTotal += fullMs;
        worstKept = std::max(worstKept, keptMs);
        state.SetIterationTime(keptMs / 1000.0);
    }
    const double rounds = std::max(1, n);
    state.counters["kept_rows_ms"] = keptTotal / rounds;
    state.counters["every_row_ms"] = fullTotal / rounds;
    state.counters["worst_kept_rows_ms"] = worstKept;
    state.counters["same_rows"] = same ? 1 : 0;
}
BENCHMARK(BM_StoreListReadAfterSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HomeListScrolled(benchmark::State& state) {
    HomeFixture f;
    // Every page shown, so that the scroll passes over built rows.
    for (int i = 0; i < 4; ++i) f.list->showMore();
    f.list->finishBuilding();
    pump(20);
    QScrollBar* bar = f.list->scrollArea()->verticalScrollBar();
    double worst = 0;
    std::vector<double> frames;
    std::vector<double> frameCpus;
    int direction = 1;
    for (auto _ : state) {
        const double cpuStart = threadCpuMs();
        const auto start = Steady::now();
        // One wheel notch: three lines of the scroll bar's step.
        int next = bar->value() + direction * bar->singleStep() * 3;
        if (next >= bar->maximum() || next <= 0) {
            direction = -direction;
            next = std::clamp(next, 0, bar->maximum());
        }
        bar->setValue(next);
        f.list->repaint();
        const double ms = millisBetween(start, Steady::now());
        frameCpus.push_back(threadCpuMs() - cpuStart);
        worst = std::max(worst, ms);
        frames.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    std::sort(frames.begin(), frames.end());
    state.counters["rows"] = f.list->builtRows();
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p95_ms"] = frames[frames.size() * 95 / 100];
    state.counters["worst_ms"] = worst;
    state.counters["worst_to_16.7ms"] = worst / (1000.0 / 60);
    // The interface thread's own time per frame, apart from the time other
    // processes take from it on a loaded machine.
    std::sort(frameCpus.begin(), frameCpus.end());
    state.counters["median_cpu_ms"] = frameCpus[frameCpus.size() / 2];
    state.counters["worst_cpu_ms"] = frameCpus.back();
    state.counters["worst_cpu_to_16.7ms"] = frameCpus.back() / (1000.0 / 60);
}
BENCHMARK(BM_HomeListScrolled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
