// The interest pulse's rebuild: 10,000 entries with 1,000 tags spread over
// the last year, the interest graph of all entries included (at most 50 ms),
// for each window; entrance frames of 40 x 26 cells and scrolling through
// 2,000 shown rows (each frame at most 16 ms).

#include "bench_support.h"
#include "core/entry/entries_repository.h"
#include "features/interest_pulse/domain/interest_pulse_builder.h"
#include "features/interest_pulse/presentation/interest_pulse_chart.h"

#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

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

namespace velkaris {
namespace {

// Data of `rows` rows by 26 buckets, every cell counted.
InterestPulseData pulseBenchData(int rows) {
    InterestPulseData data;
    data.unit = PulseBucketUnit::week;
    for (int b = 0; b < 26; ++b)
        data.bucketStarts.push_back(QDate(2025, 1, 1).addDays(14 * b));
    for (int r = 0; r < rows; ++r) {
        InterestPulseRow row;
        row.tag = QStringLiteral("TAG%1").arg(r);
        row.colorIndex = r % 8;
        for (int b = 0; b < 26; ++b) {
            const int n = (r * 7 + b * 3) % 6;
            row.buckets.push_back({n, {}});
            row.total += n;
        }
        data.rows.push_back(row);
    }
    data.maxCount = 5;
    return data;
}

struct PulseFrameTimes {
    std::vector<double> ms;
    double at(double q) {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))];
    }
};

// Every frame of the entrance of 40 x 26 cells, drawn as the window shows it.
void BM_InterestPulseEntranceFrames(benchmark::State& state) {
    const double dpr = double(state.range(0));
    const InterestPulseData data = pulseBenchData(40);
    for (auto _ : state) {
        InterestPulseChart chart({}, {});
        chart.resize(1400, 22 + 40 * 26 + 60);
        chart.setAttribute(Qt::WA_DontShowOnScreen);
        chart.show();
        chart.setData(data, true);
        QImage image(QSize(int(1400 * dpr), int((22 + 40 * 26 + 60) * dpr)),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        PulseFrameTimes frames;
        for (int ms = 0; ms <= InterestPulseChart::kEntranceMs; ms += 16) {
            QElapsedTimer t;
            t.start();
            chart.seekEntrance(ms);
            chart.render(&image);
            frames.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        QElapsedTimer settled;
        settled.start();
        chart.render(&image);
        state.counters["settled_frame_ms"] = double(settled.nsecsElapsed()) / 1e6;
        state.counters["p50_ms"] = frames.at(0.5);
        state.counters["max_ms"] = frames.at(1.0);
        state.counters["max_of_16ms"] = frames.at(1.0) / 16;
    }
}
BENCHMARK(BM_InterestPulseEntranceFrames)
    ->ArgName("dpr")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Every one of 2,000 rows shown, scrolled down through the whole list in a
// 1400 x 900 chart, a frame per step.
void BM_InterestPulseScrollAllRows(benchmark::State& state) {
    const InterestPulseData data = pulseBenchData(2000);
    for (auto _ : state) {
        InterestPulseChart chart({}, {});
        chart.resize(1400, 900);
        chart.setAttribute(Qt::WA_DontShowOnScreen);
        chart.show();
        chart.setData(data, false);
        chart.toggleButton()->click();
        QScrollArea* outer = nullptr;
        for (QScrollArea* a : chart.findChildren<QScrollArea*>())
            if (a->verticalScrollBar()->maximum() > 0)
                outer = a;
        QImage image(1400, 900, QImage::Format_ARGB32_Premultiplied);
        PulseFrameTimes frames;
        for (int i = 0; i < 120 && outer; ++i) {
            QElapsedTimer t;
            t.start();
            outer->verticalScrollBar()->setValue(outer->verticalScrollBar()->maximum() * i / 119);
            chart.render(&image);
            frames.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        state.counters["rows"] = double(chart.visibleRows().size());
        state.counters["p50_ms"] = frames.at(0.5);
        state.counters["p95_ms"] = frames.at(0.95);
        state.counters["p95_of_16ms"] = frames.at(0.95) / 16;
    }
}
BENCHMARK(BM_InterestPulseScrollAllRows)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velkaris
