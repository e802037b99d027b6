// The watched list of display rows over a heavy collection (10,000 roots,
// 2,000 of them with a revision, three tags each, a 2,000-tag catalog):
//   - after a burst of writes ends, the new list reaches the interface thread
//     within 50 ms of the last write's commit;
//   - one re-run costs at most 50 ms on the database worker and at most 20 ms
//     on the interface thread (hand-over, change test and replacing the
//     previous list), measured separately.

#include "bench_support.h"
#include "support/generated_collection.h"

#include "core/entry/entry_store_statements.h"

#include <benchmark/benchmark.h>

#include <QObject>
#include <QTimer>

using namespace velkaris;
using namespace velkaris::bench;
using Steady = std::chrono::steady_clock;

namespace {

// The writes of one burst: what a save followed by a few quick edits does.
constexpr int kBurstWrites = 10;

struct Timings {
    Steady::time_point queryStart; // worker: the re-run begins
    Steady::time_point queryEnd;   // worker: the re-run's rows are ready
    Steady::time_point delivered;  // interface thread: the notifier changed
    Steady::time_point lastCommit; // worker: the burst's last commit
};

// One burst of updates of entry `id`; the last one records when it committed.
QCoro::Task<> writeBurst(GeneratedCollection& collection, std::int64_t id, QString marker, Timings* timings) {
    auto& repo = collection.repository();
    const QStringList tags{GeneratedCollection::catalogTag(1), GeneratedCollection::catalogTag(2)};
    for (int i = 0; i + 1 < kBurstWrites; ++i) {
        auto write = repo.updateEntry(id, marker + QStringLiteral(" draft %1").arg(i), std::nullopt, QString(), tags);
        co_await std::move(write);
    }
    auto last = [id, marker, tags, timings](SqlConnection& c) {
        c.transaction([&] {
            EntryStoreStatements(c).updateEntry(id, marker, std::nullopt, QString(), tags, QString(),
                                                Instant::systemNow());
        });
        timings->lastCommit = Steady::now();
    };
    auto task = collection.worker().run(std::move(last));
    co_await std::move(task);
}

void BM_WatchedDisplayRowsAfterWriteBurst(benchmark::State& state) {
    GeneratedCollection collection;
    Timings timings;
    // The store's own watched query, with the moment its rows are ready noted.
    auto watched = collection.worker().watch<EntryList>([&timings](SqlConnection& c) {
        timings.queryStart = Steady::now();
        auto rows = EntryStoreStatements(c).displayRows();
        timings.queryEnd = Steady::now();
        return rows;
    });
    QEventLoop loop;
    QString marker;
    QObject context;
    listenTo(watched.get(), &context, [&] {
        const auto now = Steady::now();
        const auto& rows = watched->state().value();
        if (!rows || rows->empty() || rows->front().entry.content != marker) return;
        timings.delivered = now;
        loop.quit();
    });
    marker = QStringLiteral("(initial)");
    while (!watched->state().hasValue()) loop.processEvents(QEventLoop::WaitForMoreEvents);

    QTimer guard;
    guard.setSingleShot(true);
    guard.setInterval(10000);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });

    double worst = 0, worker = 0, ui = 0, queryTotal = 0, uiTotal = 0;
    int runs = 0;
    const int runsBefore = watched->runCount();
    for (auto _ : state) {
        marker = QStringLiteral("Burst %1").arg(runs);
        // A root without revision, so its own row is what the list shows; as
        // the latest changed entry it comes first.
        auto burst = writeBurst(collection, collection.shape().roots, marker, &timings);
        guard.start();
        const int outcome = loop.exec();
        guard.stop();
        if (outcome != 0) {
            state.SkipWithError("the list never showed the burst's last write");
            await(std::move(burst));
            break;
        }
        const double total = millisBetween(timings.lastCommit, timings.delivered);
        state.SetIterationTime(total / 1000.0);
        worst = std::max(worst, total);
        worker = std::max(worker, millisBetween(timings.lastCommit, timings.queryEnd));
        ui = std::max(ui, millisBetween(timings.queryEnd, timings.delivered));
        queryTotal += millisBetween(timings.queryStart, timings.queryEnd);
        uiTotal += millisBetween(timings.queryEnd, timings.delivered);
        ++runs;
        await(std::move(burst));
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_commit_to_rows_ms"] = worker;
    state.counters["worst_rows_to_ui_ms"] = ui;
    state.counters["mean_query_ms"] = queryTotal / std::max(runs, 1);
    state.counters["mean_rows_to_ui_ms"] = uiTotal / std::max(runs, 1);
    // Coalescing: one re-run per burst, not one per write.
    state.counters["reruns_per_burst"] = double(watched->runCount() - runsBefore) / std::max(runs, 1);
}
BENCHMARK(BM_WatchedDisplayRowsAfterWriteBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The worker's half of a re-run alone: the join read, grouped and overlaid.
void BM_DisplayRowsOnWorker(benchmark::State& state) {
    GeneratedCollection collection;
    for (auto _ : state) {
        auto job = [](SqlConnection& c) {
            const auto start = Steady::now();
            auto rows = EntryStoreStatements(c).displayRows();
            const double ms = millisBetween(start, Steady::now());
            benchmark::DoNotOptimize(rows.data());
            return ms;
        };
        state.SetIterationTime(await(collection.worker().run(std::move(job))) / 1000.0);
    }
}
BENCHMARK(BM_DisplayRowsOnWorker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

// The interface thread's half alone: the watched list's notifier takes a
// fresh list from the worker — comparing it with the one shown, replacing and
// freeing that one. Argument 0: an entry was edited, so the list changed;
// 1: a write that changes nothing visible, so the whole list is compared.
void BM_DisplayRowsHandOverOnInterfaceThread(benchmark::State& state) {
    GeneratedCollection collection;
    auto& repo = collection.repository();
    const bool unchanged = state.range(0) == 1;
    ValueNotifier<AsyncValue<EntryList>> shown(AsyncValue<EntryList>::data(await(repo.getAllEntriesWithTags())));
    int i = 0;
    for (auto _ : state) {
        if (!unchanged) {
            const QStringList tags{GeneratedCollection::catalogTag(i % 2000)};
            await(repo.updateEntry(collection.shape().roots - i % 100, QStringLiteral("Edit %1").arg(i), std::nullopt,
                                   QString(), tags));
        }
        EntryList fresh = await(repo.getAllEntriesWithTags());
        const auto start = Steady::now();
        shown.setState(AsyncValue<EntryList>::data(std::move(fresh)));
        state.SetIterationTime(millisBetween(start, Steady::now()) / 1000.0);
        ++i;
    }
}
BENCHMARK(BM_DisplayRowsHandOverOnInterfaceThread)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
