// Pages out of view over a heavy collection (10,000 roots, 2,000 revisions,
// three tags each): the home screen, every page and every graph of the map
// tab visited once, then back on the list. A typed filter, and a saved note,
// must cause no stall of the interface over one frame (16 ms) from the pages
// that are not shown. Each round is timed twice: on a home screen whose
// other pages were visited, and on one where only the list was ever built;
// the difference is what the hidden pages cost. The longest busy span of
// the event loop in the visited rounds is reported too, beside the same on
// the list-only screen; rounds start from a quiet loop and the loop waits
// without polling, so neither fixture's leftovers nor the benchmark's own
// polling count. With
// VELKARIS_HIDDEN_PAGES_STALLS set, where the interface thread was during
// each stall of the visited rounds.

#include "bench_support.h"
#include "support/stall_probe.h"
#include "support/generated_collection.h"

#include "core/database/database_provider.h"
#include "core/di/async_data_await.h"
#include "core/entry/entries_repository.h"
#include "core/entry_filter/home_filter_providers.h"
#include "core/settings/preference_store.h"
#include "features/home/presentation/home_screen.h"
#include "features/home/presentation/recent_entries_list.h"
#include "features/mindmap/data/map_representation_notifiers.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace velkaris;
using namespace velkaris::bench;
using Steady = std::chrono::steady_clock;

namespace {

// The event loop's busy spans: from waking up to going to sleep again. The
// loop is run by blocking waits, so waiting costs the thread no CPU time and
// what a round costs is the work it set off, not the benchmark's polling.
class BusySpans {
public:
    BusySpans() {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &m_context, [this] {
            if (m_asleep) {
                m_asleep = false;
                m_start = Steady::now();
            }
        });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &m_context, [this] {
            if (!m_asleep) {
                m_asleep = true;
                const double ms = millisBetween(m_start, Steady::now());
                m_longest = std::max(m_longest, ms);
            }
        });
    }
    // Runs the loop for `ms` milliseconds; returns the longest busy span.
    double pump(int ms) {
        m_longest = 0;
        QElapsedTimer t;
        t.start();
        QTimer wake;
        wake.start(5);
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return m_longest;
    }
    // Runs the loop until no busy span has taken over 3 ms for 200 ms (at
    // most 5 s): work left over from one fixture's round (a layout
    // finishing, counts arriving) is not timed in the other's.
    void settle() {
        QElapsedTimer total;
        total.start();
        QElapsedTimer quiet;
        quiet.start();
        QTimer wake;
        wake.start(5);
        while (quiet.elapsed() < 200 && total.elapsed() < 5000) {
            m_longest = 0;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (m_longest > 3) quiet.restart();
        }
    }

private:
    QObject m_context;
    Steady::time_point m_start = Steady::now();
    bool m_asleep = false;
    double m_longest = 0;
};

BusySpans& busySpans() {
    static BusySpans spans;
    return spans;
}

double pumpLongestTurn(int ms) { return busySpans().pump(ms); }
void settle() { busySpans().settle(); }

struct HiddenPagesFixture {
    GeneratedCollection collection{homeBenchShape()};
    ProviderContainer container;
    std::unique_ptr<HomeScreen> screen;

    explicit HiddenPagesFixture(bool visitEveryPage) {
        auto prefs = std::make_shared<PreferenceStore>();
        prefs->setString("home_start_view", "list");
        container.overrideWithValue(sharedPreferencesProvider, prefs);
        container.overrideWithValue(databaseProvider, collection.sharedWorker());
        screen = std::make_unique<HomeScreen>(container);
        screen->resize(1400, 900);
        screen->show();
        await(awaitProviderData(container, homeFilteredEntriesProvider));
        pumpLongestTurn(300);
        if (visitEveryPage) {
            for (HomeView v : {HomeView::board, HomeView::cloud, HomeView::mindmap}) {
                screen->goToView(v);
                pumpLongestTurn(1500);
            }
            auto representation = container.read(mapRepresentationProvider);
            for (MapRepresentation r : {MapRepresentation::mindmap, MapRepresentation::topics,
                                        MapRepresentation::interest, MapRepresentation::pulse,
                                        MapRepresentation::tags}) {
                await(representation->setRepresentation(r));
                pumpLongestTurn(1500);
            }
            screen->goToView(HomeView::list);
        }
        pumpLongestTurn(1500);
    }

    // One round: a typed filter (then cleared), or a saved note; the time
    // from the change until the list shows it and the loop is idle again.
    double round(int i, double* longestTurn, double* cpuMs = nullptr) {
        const double cpuStart = threadCpuMs();
        const auto start = Steady::now();
        if (i % 2 == 0) {
            HomeSearchFilter next;
            if (i % 4 == 0) next.query = QStringLiteral("note %1").arg(i % 97);
            container.read(homeSearchFilterProvider)->setState(next);
            container.flushListeners();
        } else {
            await(container.read(entriesRepositoryProvider)
                      ->addEntry(QStringLiteral("saved note %1").arg(i), {QStringLiteral("BENCH")}, std::nullopt,
                                 {}));
        }
        const double longest = pumpLongestTurn(120);
        if (longestTurn) *longestTurn = std::max(*longestTurn, longest);
        // The interface thread's own time, apart from the machine's load.
        if (cpuMs) *cpuMs = threadCpuMs() - cpuStart;
        return millisBetween(start, Steady::now()) - 120;
    }
};

void BM_HiddenPagesStayQuiet(benchmark::State& state) {
    HiddenPagesFixture visited(true);
    HiddenPagesFixture listOnly(false);
    std::vector<double> extra;
    std::vector<double> extraCpu;
    double longestTurn = 0;
    double longestAlone = 0;
    int i = 0;
    std::unique_ptr<StallProbe> probe;
    if (std::getenv("VELKARIS_HIDDEN_PAGES_STALLS")) probe = std::make_unique<StallProbe>(12);
    for (auto _ : state) {
        double cpuWithPages = 0;
        double cpuAlone = 0;
        settle();
        if (probe) probe->start();
        const double withPages = visited.round(i, &longestTurn, &cpuWithPages);
        if (probe) probe->stop();
        settle();
        const double alone = listOnly.round(i, &longestAlone, &cpuAlone);
        ++i;
        extra.push_back(std::max(0.0, withPages - alone));
        extraCpu.push_back(std::max(0.0, cpuWithPages - cpuAlone));
        state.SetIterationTime(std::max(0.0, withPages) / 1000.0);
    }
    if (probe) probe->print(stderr, 6, 4);
    std::sort(extra.begin(), extra.end());
    const double worstExtra = extra.empty() ? 0 : extra.back();
    state.counters["hidden_pages_worst_extra_ms"] = worstExtra;
    state.counters["hidden_pages_median_extra_ms"] = extra.empty() ? 0 : extra[extra.size() / 2];
    state.counters["hidden_pages_extra_to_16ms"] = worstExtra / 16.0;
    std::sort(extraCpu.begin(), extraCpu.end());
    const double worstCpu = extraCpu.empty() ? 0 : extraCpu.back();
    state.counters["hidden_pages_worst_extra_cpu_ms"] = worstCpu;
    state.counters["hidden_pages_extra_cpu_to_16ms"] = worstCpu / 16.0;
    state.counters["longest_turn_ms"] = longestTurn;
    state.counters["longest_turn_to_16ms"] = longestTurn / 16.0;
    // The same on the home screen whose other pages were never built: what
    // the shown list itself takes in its longest turn.
    state.counters["longest_turn_list_only_ms"] = longestAlone;
}
BENCHMARK(BM_HiddenPagesStayQuiet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);

} // namespace
