// The entry view over a heavy collection (10,000 roots, 2,000 revisions,
// three tags each). Targets, each printed as its ratio to the limit (below 1
// meets it):
//   - from the tap on a row to the shown content of an entry with a 20 KB
//     markdown body: under 150 ms (the preview card may follow);
//   - a fling to the neighbouring entry shows it within 100 ms (the
//     navigation list read at the first load is reused).

#include "bench_support.h"
#include "support/generated_collection.h"

#include "core/database/database_provider.h"
#include "core/files/app_directories.h"
#include "core/settings/preference_store.h"
#include "features/capture/presentation/entry_view_screen.h"
#include "shared/widgets/markdown_content.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace velkaris;
using namespace velkaris::bench;
using Steady = std::chrono::steady_clock;

namespace {

QString twentyKilobyteBody() {
    QString body;
    int section = 0;
    while (body.toUtf8().size() < 20 * 1024) {
        ++section;
        body += QStringLiteral(
                    "## Part %1\n\nNotes with **bold** words, `code` and a [link](https://example\\.org/%1) "
                    "to read later\\.\n\n- [ ] open point\n- [x] done point\n\n> A quote worth "
                    "keeping\\.\n\n")
                    .arg(section);
    }
    return body;
}

void pumpFor(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
}

struct EntryViewFixture {
    GeneratedCollection collection;
    QTemporaryDir folder;
    ProviderContainer container;
    std::int64_t neighbour = 0;
    std::int64_t big = 0;

    EntryViewFixture() {
        container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
        container.overrideWithValue(databaseProvider, collection.sharedWorker());
        const AppDirectories dirs = AppDirectories::under(folder.path());
        QDir().mkpath(dirs.documents());
        container.overrideWithValue(appDirectoriesProvider, std::make_shared<AppDirectories>(dirs));
        // Two long notes, the newest of the collection: the second is the
        // first one's neighbour in the list order.
        neighbour = await(collection.repository().addEntry(twentyKilobyteBody(), {QStringLiteral("LONG")},
                                                           QStringLiteral("Neighbour")));
        big = await(collection.repository().addEntry(twentyKilobyteBody(), {QStringLiteral("LONG")},
                                                     QStringLiteral("Long note")));
    }

    static bool shows(EntryViewScreen& screen, std::int64_t id) {
        auto* body = qobject_cast<MarkdownContent*>(screen.contentWidget());
        return screen.showsBody() && screen.visibleEntryId() == id && body && body->isVisible() &&
               !body->markdown().isEmpty();
    }
};

void BM_EntryViewTapToContent20KB(benchmark::State& state) {
    EntryViewFixture f;
    double worst = 0;
    // One untimed open first: fonts, icons and styles load once per run.
    {
        EntryViewScreen warm(f.container, f.neighbour);
        warm.resize(1000, 800);
        warm.show();
        while (warm.isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    double loadedTotal = 0;
    for (auto _ : state) {
        const auto start = Steady::now();
        EntryViewScreen screen(f.container, f.big);
        screen.resize(1000, 800);
        screen.show();
        while (!EntryViewFixture::shows(screen, f.big))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        screen.repaint();
        const double ms = millisBetween(start, Steady::now());
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
        // The rest of the load (the navigation list of 10,000 rows and the
        // attachments) follows the shown content.
        while (screen.isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        loadedTotal += millisBetween(start, Steady::now());
        pumpFor(5);
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_to_150ms"] = worst / 150.0;
    state.counters["whole_load_ms"] =
        loadedTotal / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_EntryViewTapToContent20KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_EntryViewFlingToNeighbour(benchmark::State& state) {
    EntryViewFixture f;
    EntryViewScreen screen(f.container, f.big);
    screen.resize(1000, 800);
    screen.show();
    while (screen.isLoading() || !screen.bundle())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    pumpFor(20);
    double worst = 0;
    int step = 1;
    for (auto _ : state) {
        const std::int64_t target = step > 0 ? f.neighbour : f.big;
        const auto start = Steady::now();
        screen.handleHorizontalDragEnd(step > 0 ? -400.0 : 400.0);
        while (!EntryViewFixture::shows(screen, target))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        screen.repaint();
        const double ms = millisBetween(start, Steady::now());
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
        while (screen.isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        step = -step;
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_to_100ms"] = worst / 100.0;
    state.counters["list_reads"] = screen.navigationListReads();
}
BENCHMARK(BM_EntryViewFlingToNeighbour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
