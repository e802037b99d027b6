// Finding and tidying entries over a heavy collection (10,000 roots, 2,000
// revisions, three tags each):
//   - "Search" pressed on the search screen to the filtered home list on
//     screen, within 200 ms;
//   - the trash screen over 500 trashed entries built, laid out and painted,
//     within 100 ms;
//   - a change of the trash count redraws the app menu without making the
//     home screen's pages again.
// Each prints its ratio to the limit.

#include "bench_support.h"
#include "support/generated_collection.h"

#include "core/database/database_provider.h"
#include "core/di/async_data_await.h"
#include "core/router/app_router.h"
#include "core/settings/preference_store.h"
#include "core/entry_filter/home_filter_providers.h"
#include "core/settings/home_start_view_notifier.h"
#include "features/home/presentation/home_screen.h"
#include "features/home/presentation/home_sidebar.h"
#include "features/home/presentation/recent_entries_list.h"
#include "features/home/presentation/velkaris_menu_items.h"
#include "features/search/presentation/search_screen.h"
#include "features/trash/data/trash_providers.h"
#include "features/trash/presentation/trash_screen.h"
#include "shared/widgets/horizontal_pager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

using namespace velkaris;
using namespace velkaris::bench;
using Steady = std::chrono::steady_clock;

namespace {

// The events are processed before the clock is checked, so even 0 ms gives one pass. Each pass
// returns as soon as nothing is pending, so the wait keeps polling instead of sleeping.
void findEntriesPumpFor(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
}

// Destruction runs in reverse order of declaration, so the container goes before the collection
// whose worker it was given.
struct FindFixture {
    GeneratedCollection collection;
    ProviderContainer container;
    std::shared_ptr<PreferenceStore> prefs = std::make_shared<PreferenceStore>();
    int m_trashed = 0;

    explicit FindFixture(int trashed) {
        // Both overrides are in place before the first read from the container.
        container.overrideWithValue(sharedPreferencesProvider, prefs);
        container.overrideWithValue(databaseProvider, collection.sharedWorker());
        auto& repo = *container.read(entriesRepositoryProvider);
        const auto rows = await(repo.getAllEntriesWithTags());
        // A root whose revision is shown stays listed by its revision's tags,
        // so entries are trashed until the trash lists the wanted number.
        size_t listed = 0;
        // The rows are a snapshot taken before the first move, so the index stays valid while
        // entries go to the trash. With 0 wanted the body never runs.
        for (size_t i = 0; listed < size_t(trashed) && i < rows.size(); i += 7) {
            await(repo.moveToTrash(rows[i].entry.id));
            // Counting reads the whole collection again, so far from the goal it is done at every
            // tenth move (i = 0, 70, 140). From 20 below the goal it follows each move: for 500
            // wanted, once 480 are listed.
            if (i % 70 == 0 || listed + 20 >= size_t(trashed))
                listed = TrashedEntries::of(await(repo.getAllEntriesWithTags())).size();
        }
        // The last count is kept, not the number asked for, and the checks below rely on it.
        m_trashed = int(listed);
        auto count = container.read(trashedEntryCountProvider);
        while (count->state() < m_trashed) findEntriesPumpFor(5);
    }
};

// Each round goes from the unfiltered list to a filtered one, and only the step from the click to
// the repaint is timed.
void BM_SearchPressedToFilteredList(benchmark::State& state) {
    FindFixture f(0);
    f.prefs->setString(HomeStartViewNotifier::kKey, QStringLiteral("list"));
    HomeScreen home(f.container);
    home.resize(1400, 900);
    home.show();
    await(awaitProviderData(f.container, homeFilteredEntriesProvider));
    findEntriesPumpFor(100);
    auto* list = qobject_cast<RecentEntriesList*>(home.pageOf(HomeView::list));
    // Rows still waiting to be built are finished here, so that they do not fall into the first
    // timed round.
    list->finishBuilding();
    auto filter = f.container.read(homeSearchFilterProvider);
    int round = 0;
    double worst = 0;
    for (auto _ : state) {
        // The previous round's filter is cleared and the list rebuilt before the clock starts.
        filter->setState(HomeSearchFilter::empty());
        f.container.flushListeners();
        list->rebuildNow();
        SearchScreen search(f.container);
        search.resize(900, 700);
        search.show();
        // The number rises before it is used, so the 15 rounds search for "note 1" to "note 15"
        // and no query repeats.
        search.queryField()->setText(QStringLiteral("note %1").arg(++round % 97));
        findEntriesPumpFor(5);
        const auto start = Steady::now();
        search.searchButton()->click();
        // Flushing, rebuilding and repainting are called directly, so the time does not depend on
        // when the event loop would get to them.
        f.container.flushListeners();
        list->rebuildNow();
        list->repaint();
        const double ms = millisBetween(start, Steady::now());
        worst = std::max(worst, ms);
        // The library takes seconds: 150 ms is passed as 0.15.
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_to_200ms"] = worst / 200.0;
}
BENCHMARK(BM_SearchPressedToFilteredList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_TrashListReady(benchmark::State& state) {
    FindFixture f(500);
    double worst = 0;
    double worstAll = 0;
    for (auto _ : state) {
        // Ready: the window's rows built, laid out and painted.
        const auto start = Steady::now();
        TrashScreen screen(f.container);
        screen.resize(1400, 900);
        screen.show();
        screen.repaint();
        const double ms = millisBetween(start, Steady::now());
        // Every row, built in the later batches.
        screen.finishBuilding();
        screen.repaint();
        // Measured from the same start, so this includes the first paint as well as the later
        // batches.
        worstAll = std::max(worstAll, millisBetween(start, Steady::now()));
        if (screen.tiles().size() != f.m_trashed) state.SkipWithError("the trash did not list every row");
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_all_rows_ms"] = worstAll;
    state.counters["rows"] = f.m_trashed;
    state.counters["worst_ms"] = worst;
    state.counters["worst_to_100ms"] = worst / 100.0;
}
BENCHMARK(BM_TrashListReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TrashCountRedrawsTheMenu(benchmark::State& state) {
    FindFixture f(10);
    HomeScreen home(f.container);
    home.resize(1400, 900);
    home.show();
    findEntriesPumpFor(100);
    auto* items = qobject_cast<VelkarisMenuItems*>(home.findChild<HomeSidebar*>()->menuArea()->widget());
    // The page pointers are kept to be compared by address after the rounds.
    QList<QWidget*> pages;
    for (int i = 0; i < home.pager()->count(); ++i) pages << home.pager()->page(i);
    auto& repo = *f.container.read(entriesRepositoryProvider);
    // New notes without revisions: each one trashed changes the count.
    std::vector<std::int64_t> fresh;
    for (int i = 0; i < 10; ++i)
        fresh.push_back(await(repo.addEntry(QStringLiteral("to be trashed %1").arg(i), {}, std::nullopt)));
    // Lets the updates set off by the new notes run before the first label is read.
    findEntriesPumpFor(200);
    size_t next = 0;
    double worst = 0;
    for (auto _ : state) {
        const std::int64_t id = fresh[next++ % fresh.size()];
        const QString before = items->tileFor(QStringLiteral("/trash"))->text();
        const auto start = Steady::now();
        // The round ends when the label's text differs from the one read before the move. The loop
        // polls in steps of at least 1 ms, so a time can come out about that much too long.
        await(repo.moveToTrash(id));
        while (items->tileFor(QStringLiteral("/trash"))->text() == before) findEntriesPumpFor(1);
        const double ms = millisBetween(start, Steady::now());
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    int remade = 0;
    // A page beyond the recorded ones is compared with null and so counts as remade; 0 means every
    // page is still the same object.
    for (int i = 0; i < home.pager()->count(); ++i) remade += home.pager()->page(i) != pages.value(i);
    state.counters["worst_ms"] = worst;
    state.counters["home_pages_remade"] = remade;
}
// The ten rounds use up the ten fresh notes. More rounds need more notes, since a repeated one is
// already in the trash and may leave the label unchanged, and the wait has no time limit.
BENCHMARK(BM_TrashCountRedrawsTheMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
