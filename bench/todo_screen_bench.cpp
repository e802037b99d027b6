// The to-do screen over 200 TODO entries of 30 lines each, in a real
// encrypted database:
//   - a rebuild of the screen after a store emission (one entry changed),
//     with its layout pass, within one frame (16 ms);
//   - a tick shown in the same frame (the card's rows and counts updated and
//     the card repainted) and stored within 100 ms;
//   - scrolling the 200 cards at 60 frames a second (16.7 ms a frame).
// Each prints its ratio to the limit.

#include "bench_support.h"

#include "core/database/app_database.h"
#include "core/database/database_provider.h"
#include "core/di/async_data_await.h"
#include "core/files/app_directories.h"
#include "core/settings/preference_store.h"
#include "features/todo/data/todo_providers.h"
#include "features/todo/presentation/todo_checklist_row.h"
#include "features/todo/presentation/todo_entry_card.h"
#include "features/todo/presentation/todo_screen.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace velkaris;
using namespace velkaris::bench;

namespace {

constexpr int kTodoScreenEntries = 200;
constexpr int kLines = 30;

void pumpFor(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
}

// One list: two blocks with headings and open, ticked and marked tasks.
QString listContent(int n) {
    QStringList lines;
    for (int i = 0; i < kLines; ++i) {
        if (i == 0 || i == 15)
            lines << QStringLiteral("- [ ] # Block %1 of list %2").arg(i / 15 + 1).arg(n);
        else if (i % 7 == 0)
            lines << QStringLiteral("- [ ] ! Urgent task %1 with a somewhat longer description").arg(i);
        else
            lines << QStringLiteral("- [%1] Task %2 of list %3").arg(i % 3 == 0 ? 'x' : ' ').arg(i).arg(n);
    }
    return lines.join(QLatin1Char('\n'));
}

struct TodoFixture {
    QTemporaryDir dir;
    ProviderContainer container;
    std::unique_ptr<TodoScreen> screen;
    std::vector<std::int64_t> ids;

    TodoFixture() {
        const AppDirectories dirs = AppDirectories::under(dir.path());
        QDir().mkpath(dirs.documents());
        const QString path = dirs.documents() + QStringLiteral("/velkaris.db");
        auto worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        worker->setOpeningHook(AppDatabase::openingHook());
        container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
        container.overrideWithValue(appDirectoriesProvider, std::make_shared<AppDirectories>(dirs));
        container.overrideWithValue(databaseProvider, worker);
        auto repo = container.read(entriesRepositoryProvider);
        for (int i = 0; i < kTodoScreenEntries; ++i)
            ids.push_back(await(
                repo->addEntry(listContent(i), {QStringLiteral("TODO")}, QStringLiteral("List %1").arg(i))));
        await(awaitProviderData(container, todoEntriesProvider));
        screen = std::make_unique<TodoScreen>(container);
        screen->resize(1400, 900);
        screen->show();
        pumpFor(300);
    }
};

void report(benchmark::State& state, const char* name, double worstMs, double limitMs) {
    state.counters[std::string(name) + "_worst_ms"] = worstMs;
    state.counters[std::string(name) + "_ratio"] = worstMs / limitMs;
}

// A store emission with one entry's content changed: the screen's rebuild
// (stats, visibility, every card's inputs) and the layout pass after it.
void BM_TodoScreenRebuild(benchmark::State& state) {
    TodoFixture f;
    auto entries = f.container.read(todoEntriesProvider);
    const EntryList base = *entries->state().value();
    int round = 0;
    double worst = 0;
    for (auto _ : state) {
        EntryList next = base;
        EntryWithTags& changed = next[std::size_t(round % int(next.size()))];
        if (++round % 2)
            changed.entry.content += QStringLiteral("\n- [ ] one more");
        changed.entry.updatedAt = Instant::systemNow();
        QElapsedTimer t;
        t.start();
        entries->setState(AsyncValue<EntryList>::data(std::move(next)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
    }
    report(state, "rebuild", worst, 16.0);
}
// Opening the screen: every card built with its rows, laid out and painted.
// No limit is set for it; printed for reference.
void BM_TodoScreenOpen(benchmark::State& state) {
    TodoFixture f;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TodoScreen screen(f.container);
        screen.resize(1400, 900);
        screen.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        screen.repaint();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_TodoScreenOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_TodoScreenRebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// A tick on the first card: rows, chip and bar updated and the card
// repainted in one go (the same frame), then the write stored.
void BM_TodoTick(benchmark::State& state) {
    TodoFixture f;
    TodoEntryCard* card = f.screen->cards().front();
    double worstFrame = 0;
    double worstStore = 0;
    for (auto _ : state) {
        TodoChecklistRow* row = card->rowFor(1);
        QElapsedTimer t;
        t.start();
        auto task = card->toggleItem(row->item());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        card->repaint();
        const double frame = double(t.nsecsElapsed()) / 1e6;
        await(std::move(task));
        const double stored = double(t.nsecsElapsed()) / 1e6;
        worstFrame = std::max(worstFrame, frame);
        worstStore = std::max(worstStore, stored);
        state.SetIterationTime(frame / 1000);
        pumpFor(30); // the store's emission reaches the screen
    }
    report(state, "tick_frame", worstFrame, 16.0);
    report(state, "tick_stored", worstStore, 100.0);
}
BENCHMARK(BM_TodoTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The entry store's own share of a tick: the same update written directly.
void BM_TodoEntryWrite(benchmark::State& state) {
    TodoFixture f;
    auto repo = f.container.read(entriesRepositoryProvider);
    const std::int64_t id = f.ids.front();
    EntryWithTags e = *await(repo->getEntryWithTags(id));
    double worst = 0;
    int round = 0;
    for (auto _ : state) {
        const QString content =
            (++round % 2) ? e.entry.content + QStringLiteral("\n- [ ] x") : e.entry.content;
        QElapsedTimer t;
        t.start();
        await(repo->updateEntry(id, content, e.entry.title, e.entry.metadata, e.tags, e.entry.source));
        const double ms = double(t.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
        pumpFor(30);
    }
    state.counters["write_worst_ms"] = worst;
}
BENCHMARK(BM_TodoEntryWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Scrolling through the cards: each step moves the list by 120 px and paints
// the visible part.
void BM_TodoScroll(benchmark::State& state) {
    TodoFixture f;
    QScrollBar* bar = f.screen->cardList()->verticalScrollBar();
    QWidget* viewport = f.screen->cardList()->viewport();
    double worst = 0;
    int step = 0;
    for (auto _ : state) {
        int next = bar->value() + 120;
        if (next > bar->maximum())
            next = 0;
        QElapsedTimer t;
        t.start();
        bar->setValue(next);
        viewport->repaint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
        ++step;
    }
    state.counters["scroll_height_px"] = bar->maximum();
    report(state, "scroll_frame", worst, 1000.0 / 60);
}
BENCHMARK(BM_TodoScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
