// The entry store over a heavy collection (10,000 roots, 2,000 of them with a
// revision, three tags each, a 2,000-tag catalog):
//   - adding one entry with five tags: at most 5 ms;
//   - the one-time clean-up of the collection: at most 10 s, with the
//     interface thread never stalled long enough to be felt.

#include "bench_support.h"
#include "support/generated_collection.h"

#include <benchmark/benchmark.h>

#include <QObject>
#include <QTimer>

using namespace velkaris;
using namespace velkaris::bench;
using Steady = std::chrono::steady_clock;

namespace {

void BM_AddEntryWithFiveTags(benchmark::State& state) {
    GeneratedCollection collection;
    auto& repo = collection.repository();
    int i = 0;
    for (auto _ : state) {
        // Five tags of the catalog, found again in it, in varying letter case.
        QStringList tags;
        for (int k = 0; k < 5; ++k) tags << GeneratedCollection::catalogTag((i * 37 + k * 401) % 2000).toLower();
        auto add = repo.addEntry(QStringLiteral("A new note %1 written in one go.").arg(i), tags,
                                 QStringLiteral("Note %1").arg(i));
        benchmark::DoNotOptimize(await(std::move(add)));
        ++i;
    }
}
BENCHMARK(BM_AddEntryWithFiveTags)->Unit(benchmark::kMillisecond)->Iterations(200);

// The longest gap between ticks of a 1 ms timer on the interface thread.
class StallMeter : public QObject {
public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const auto now = Steady::now();
            m_longest = std::max(m_longest, millisBetween(m_last, now));
            m_last = now;
        });
        m_last = Steady::now();
        m_timer.start();
    }
    double longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    Steady::time_point m_last;
    double m_longest = 0;
};

void BM_OneTimeCleanupOfCollection(benchmark::State& state) {
    // Every tenth row still keeps its technical lines inside the content.
    CollectionShape shape;
    shape.inlineMetadataEvery = 10;
    double longestStall = 0;
    EntriesCleanupResult result;
    for (auto _ : state) {
        state.PauseTiming();
        GeneratedCollection collection(shape);
        state.ResumeTiming();
        StallMeter meter;
        const auto start = Steady::now();
        result = await(collection.repository().cleanupAllEntries());
        state.SetIterationTime(millisBetween(start, Steady::now()) / 1000.0);
        longestStall = std::max(longestStall, meter.longestMs());
    }
    state.counters["rows_scanned"] = result.entriesScanned;
    state.counters["rows_updated"] = result.entriesUpdated;
    state.counters["longest_ui_stall_ms"] = longestStall;
}
BENCHMARK(BM_OneTimeCleanupOfCollection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
