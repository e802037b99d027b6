// The interest pulse's rebuild: 10,000 entries with 1,000 tags spread over
// the last year, the interest graph of all entries included (at most 50 ms),
// for each window.

#include "bench_support.h"
#include "core/entry/entries_repository.h"
#include "features/interest_pulse/domain/interest_pulse_builder.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <random>

namespace velkaris {
namespace {

const QDateTime kPulseBenchNow(QDate(2025, 6, 10), QTime(12, 0));

EntryList pulseZipfEntries(int entries, int tags) {
    std::mt19937 rng(9);
    std::vector<double> weights(static_cast<std::size_t>(tags));
    for (int i = 0; i < tags; ++i)
        weights[std::size_t(i)] = 1.0 / (i + 1);
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    std::uniform_int_distribution<int> howMany(3, 6);
    std::uniform_int_distribution<int> age(0, 365 * 24);
    EntryList list;
    list.reserve(std::size_t(entries));
    for (int e = 0; e < entries; ++e) {
        EntryWithTags row;
        row.entry.id = e + 1;
        row.entry.title = QStringLiteral("Entry %1").arg(e);
        row.entry.createdAt = Instant::fromDateTime(kPulseBenchNow.addSecs(-3600LL * age(rng)));
        QStringList names;
        if (e < tags)
            names << QStringLiteral("TAG%1").arg(e);
        const int n = howMany(rng);
        while (names.size() < n) {
            const QString t = QStringLiteral("TAG%1").arg(pick(rng));
            if (!names.contains(t))
                names << t;
        }
        row.tags = names;
        list.push_back(std::move(row));
    }
    return list;
}

void BM_InterestPulseRebuild(benchmark::State& state) {
    const EntryList entries = pulseZipfEntries(10000, 1000);
    const auto window = InterestPulseWindows::all()[int(state.range(0))];
    const auto spec = InterestPulseWindows::spec(window);
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const InterestPulseData data =
            InterestPulseBuilder::build(entries, spec.bucketCount, 8, spec.step, spec.unit, kPulseBenchNow);
        worst = std::max(worst, double(t.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(data);
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_of_50ms"] = worst / 50;
}
BENCHMARK(BM_InterestPulseRebuild)
    ->ArgName("window")
    ->DenseRange(0, 3)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velkaris
