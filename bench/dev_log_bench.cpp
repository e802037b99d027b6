// The developer log with both buffers full (4,000 application and 2,000
// verification-client lines): switching the filter (merge, order, parse and
// measure the rows) and copying what the filter shows. Target for each
// switch plus copy: under 100 ms; printed as ratio_to_limit.

#include "core/debug/app_log_buffer.h"
#include "core/di/provider_container.h"
#include "features/settings/presentation/dev_log_list.h"
#include "features/settings/presentation/dev_log_screen.h"
#include "features/settings/presentation/dev_logs_tab.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>

using namespace velkaris;

namespace {

// Both buffers are process-wide and the library may call a benchmark function several times while
// it settles the iteration count, so clearing first gives every call the same lines.
void fillBuffers() {
    AppLogBuffer::instance().clear();
    AppLogBuffer::lumivex().clear();
    const QString tags[] = {QStringLiteral("Sync"), QStringLiteral("Backup"), QStringLiteral("EntryRegistry"),
                            QStringLiteral("App")};
    const LogLevel levels[] = {LogLevel::info, LogLevel::debug, LogLevel::warn, LogLevel::info, LogLevel::error};
    for (int i = 0; i < 4000; ++i) {
        const LogLevel level = levels[i % 5];
        const QString& tag = tags[i % 4];
        QString message = QStringLiteral("pass %1: pulled 17 entries from device ab12cd34, pushed 3, took 812 ms").arg(i);
        // This gives 100 long lines in 4,000. As 40 is a multiple of both 5 and 4, they are all
        // info lines tagged Sync.
        if (i % 40 == 0) message += QStringLiteral(" — and a longer tail that wraps the row onto a second line of "
                                                   "text in a window of ordinary width, as stack lines do");
        AppLogBuffer::instance().append(
            QStringLiteral("[%1] %2 %3").arg(tag, QLatin1String(logLevelMarker(level)), message), level, tag);
    }
    for (int i = 0; i < 2000; ++i) {
        AppLogBuffer::lumivex().append(
            QStringLiteral("[Lumivex] INF chain=100 rpc: method=eth_call proverMode=1 chainId=100 step %1").arg(i),
            LogLevel::info, QStringLiteral("Lumivex"));
    }
}

} // namespace

// Drives the real screen: each timed step clicks a filter segment and then builds the copy text.
// The library's own time covers four such steps per iteration, so the figures for a single switch
// are in the counters.
static void BM_DevLogFilterAndCopyFullBuffers(benchmark::State& state) {
    fillBuffers();
    ProviderContainer container;
    DevLogScreen screen(container);
    screen.resize(1200, 800);
    screen.show();
    // Handles the events that showing the window has queued, so the first timed click does not pay
    // for them.
    QApplication::processEvents();
    // No filter follows itself, not even from one iteration to the next, so a click never lands on
    // the filter the previous one chose. Ending on all leaves the full list for lines_all.
    const DevLogFilter order[] = {DevLogFilter::app, DevLogFilter::lumivex, DevLogFilter::warnings, DevLogFilter::all};
    double totalMs = 0;
    double worstMs = 0;
    std::int64_t switches = 0;
    for (auto _ : state) {
        for (const DevLogFilter filter : order) {
            QElapsedTimer timer;
            timer.start();
            // click() runs its directly connected handlers before it returns. The event loop does
            // not run inside the timed span, so queued repaints are not in the figure.
            screen.logsTab()->segment(filter)->click();
            benchmark::DoNotOptimize(screen.copyText().size());
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            totalMs += ms;
            worstMs = std::max(worstMs, ms);
            ++switches;
        }
    }
    const double meanMs = totalMs / double(switches);
    state.counters["lines_all"] = double(screen.logsTab()->list()->entries().size());
    state.counters["mean_ms"] = meanMs;
    state.counters["worst_ms"] = worstMs;
    // Taken from the slowest switch, not the mean: a worst of 80 ms gives 0.80, and anything above
    // 1 misses the target.
    state.counters["ratio_to_limit"] = worstMs / 100.0;
}
BENCHMARK(BM_DevLogFilterAndCopyFullBuffers)->Unit(benchmark::kMillisecond);

// The same two steps without the screen: merging and ordering both buffers,
// then the export text.
static void BM_DevLogCombineAndExportAll(benchmark::State& state) {
    fillBuffers();
    for (auto _ : state) {
        // Merged afresh in each iteration, so the time covers both the merge and the export.
        const auto lines = combineDevLogs(DevLogFilter::all);
        benchmark::DoNotOptimize(AppLogBuffer::exportEntries(lines).size());
    }
}
BENCHMARK(BM_DevLogCombineAndExportAll)->Unit(benchmark::kMillisecond);
