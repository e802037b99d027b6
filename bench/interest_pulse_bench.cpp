// The interest pulse's rebuild: 10,000 entries with 1,000 tags spread over
// the last year, the interest graph of all entries included (at most 50 ms),
// for each window; entrance frames of 40 x 26 cells and scrolling through
// 2,000 shown rows (each frame at most 16 ms).

#include "bench_support.h"
#include "support/graph_bench_inputs.h"
#include "core/entry/entries_repository.h"
#include "features/interest_pulse/domain/interest_pulse_builder.h"
#include "features/interest_pulse/presentation/interest_pulse_cell_stamps.h"
#include "features/interest_pulse/presentation/interest_pulse_chart.h"
#include "features/interest_pulse/presentation/interest_pulse_grid.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <random>

namespace velkaris {
namespace {

const QDateTime kPulseBenchNow(QDate(2025, 6, 10), QTime(12, 0));

// Entries with 3 to 6 tags drawn by a Zipf law over `tags` tags (every tag
// used at least once), created over the last year.
EntryList pulseZipfEntries(int entries, int tags) {
    return bench::zipfEntries(entries, tags, 9, [](EntryWithTags& row, int index, std::mt19937& rng) {
        const int hoursAgo = std::uniform_int_distribution<int>(0, 365 * 24)(rng);
        row.entry.title = QStringLiteral("Entry %1").arg(index);
        row.entry.createdAt = Instant::fromDateTime(kPulseBenchNow.addSecs(-3600LL * hoursAgo));
    });
}

void BM_InterestPulseRebuild(benchmark::State& state) {
    const EntryList entries = pulseZipfEntries(10000, 1000);
    const auto window = InterestPulseWindows::all()[int(state.range(0))];
    const auto spec = InterestPulseWindows::spec(window);
    // The first build of a process also loads the time zone and maps fresh
    // heap; it is reported apart from the rebuilds. The second is the first
    // rebuild, reported on its own as well: it once had to fault in its
    // working memory again.
    QElapsedTimer first;
    first.start();
    benchmark::DoNotOptimize(
        InterestPulseBuilder::build(entries, spec.bucketCount, 8, spec.step, spec.unit, kPulseBenchNow));
    state.counters["first_ms"] = double(first.nsecsElapsed()) / 1e6;
    double worst = 0;
    bool second = true;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const InterestPulseData data =
            InterestPulseBuilder::build(entries, spec.bucketCount, 8, spec.step, spec.unit, kPulseBenchNow);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        if (second)
            state.counters["second_ms"] = ms;
        second = false;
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
        // The first render of a new chart polishes its widgets and loads
        // fonts: reported on its own, not as an entrance frame.
        QElapsedTimer firstRender;
        firstRender.start();
        chart.seekEntrance(0);
        chart.render(&image);
        state.counters["first_render_ms"] = double(firstRender.nsecsElapsed()) / 1e6;
        // Wall time per frame, and the thread's own CPU time apart from it:
        // the difference is time spent waiting for a CPU on a busy machine.
        PulseFrameTimes frames, onCpu;
        for (int ms = 0; ms <= InterestPulseChart::kEntranceMs; ms += 16) {
            QElapsedTimer t;
            t.start();
            const double cpuStart = bench::threadCpuMs();
            chart.seekEntrance(ms);
            chart.render(&image);
            frames.ms.push_back(double(t.nsecsElapsed()) / 1e6);
            onCpu.ms.push_back(bench::threadCpuMs() - cpuStart);
        }
        QElapsedTimer settled;
        settled.start();
        chart.render(&image);
        state.counters["settled_frame_ms"] = double(settled.nsecsElapsed()) / 1e6;
        state.counters["p50_ms"] = frames.at(0.5);
        state.counters["p95_ms"] = frames.at(0.95);
        state.counters["max_ms"] = frames.at(1.0);
        state.counters["max_of_16ms"] = frames.at(1.0) / 16;
        state.counters["cpu_p50_ms"] = onCpu.at(0.5);
        state.counters["cpu_p95_ms"] = onCpu.at(0.95);
        state.counters["cpu_max_ms"] = onCpu.at(1.0);
    }
}
BENCHMARK(BM_InterestPulseEntranceFrames)
    ->ArgName("dpr")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The cells alone, 40 x 26 of them through every entrance frame: drawn as
// stamps a line at a time (as the grid does) and, as the baseline in the same run, each
// filled as an antialiased rounded square.
void BM_InterestPulseCellStampsVsFill(benchmark::State& state) {
    const double dpr = double(state.range(0));
    const InterestPulseData data = pulseBenchData(40);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> delay(0.0, 1.0);
    std::vector<double> delays(128);
    for (double& d : delays)
        d = delay(rng);
    QImage image(QSize(int(26 * 26 * dpr), int(40 * 26 * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    const QColor empty(120, 120, 120, 60);
    auto paintFrame = [&](InterestPulseCellStamps* stamps, double entrance) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int r = 0; r < 40; ++r) {
            // A line of cells blended in one step, as the grid does.
            if (stamps)
                stamps->beginRun(p, QRectF(0, r * 26 - 2, 26 * 26, 30));
            for (int b = 0; b < 26; ++b) {
                const double progress =
                    std::clamp((entrance - 0.6 * delays[std::size_t((b + r * 26) % 128)]) / 0.4, 0.0, 1.0);
                if (progress <= 0)
                    continue;
                const double side = InterestPulseGrid::kCell *
                                    (progress < 1 ? InterestPulseGrid::entranceScale(progress) : 1);
                const int count = data.rows[r].buckets[b].count;
                QColor fill =
                    count > 0 ? QColor(229, 57, 53, int(255 * InterestPulseGrid::strength(count, 5))) : empty;
                fill.setAlphaF(fill.alphaF() * float(progress));
                const QPointF center(b * 26 + 13, r * 26 + 13);
                const double radius = InterestPulseGrid::kRadius * side / InterestPulseGrid::kCell;
                if (stamps) {
                    stamps->draw(p, center, side, radius, fill, progress >= 1);
                } else {
                    p.setBrush(fill);
                    p.drawRoundedRect(QRectF(center.x() - side / 2, center.y() - side / 2, side, side),
                                      radius, radius);
                }
            }
            if (stamps)
                stamps->endRun(p);
        }
    };
    for (auto _ : state) {
        InterestPulseCellStamps stamps;
        PulseFrameTimes stamped, filled;
        for (int ms = 0; ms <= InterestPulseChart::kEntranceMs; ms += 16) {
            const double entrance = double(ms) / InterestPulseChart::kEntranceMs;
            QElapsedTimer t;
            t.start();
            paintFrame(&stamps, entrance);
            stamped.ms.push_back(double(t.nsecsElapsed()) / 1e6);
            t.start();
            paintFrame(nullptr, entrance);
            filled.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        state.counters["stamps_p50_ms"] = stamped.at(0.5);
        state.counters["stamps_p95_ms"] = stamped.at(0.95);
        state.counters["fill_p50_ms"] = filled.at(0.5);
        state.counters["fill_p95_ms"] = filled.at(0.95);
        state.counters["p50_ratio"] = stamped.at(0.5) / std::max(filled.at(0.5), 1e-9);
    }
}
BENCHMARK(BM_InterestPulseCellStampsVsFill)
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
