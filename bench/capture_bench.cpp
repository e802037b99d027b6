// The capture screen over a heavy collection (10,000 roots, 2,000 revisions,
// three tags each). Targets, each printed as its ratio to the limit (below 1
// meets it):
//   - a save with five tags shows the new entry in the home list within
//     100 ms of the click on Save (written, emitted, filtered, rows rebuilt
//     and painted);
//   - the draft write of a 50 KB body costs under 20 ms of interface-thread
//     time (the thread's own CPU time: the database work runs on its worker);
//   - one keystroke into a 50 KB body with the draft listeners attached
//     stays under 16 ms.

#include "bench_support.h"
#include "support/generated_collection.h"

#include "core/database/database_provider.h"
#include "core/di/async_data_await.h"
#include "core/entry/entry_stream_providers.h"
#include "core/files/app_directories.h"
#include "core/router/app_router.h"
#include "core/settings/preference_store.h"
#include "features/capture/presentation/capture_screen.h"
#include "features/home/data/home_filter_providers.h"
#include "features/home/presentation/recent_entries_list.h"
#include "shared/widgets/entry_content_editor.h"
#include "shared/widgets/entry_content_editor_controller.h"
#include "shared/widgets/entry_markdown_editor.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextEdit>

using namespace velkaris;
using namespace velkaris::bench;
using Steady = std::chrono::steady_clock;

namespace {

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
}

QString fiftyKilobyteCaptureBody() {
    QString body;
    int section = 0;
    while (body.toUtf8().size() < 50 * 1024) {
        ++section;
        body += QStringLiteral("# Section %1\n").arg(section);
        body += QStringLiteral(
                    "Notes with **bold** words and a [link](https://example.org/%1) to read later.\n\n")
                    .arg(section);
        body += QStringLiteral("- [ ] Buy milk\n- [x] Pay the rent\n\n1. First step\n2. Second step\n\n");
        body +=
            QStringLiteral("> A quote worth keeping.\n\nClosing paragraph of section %1 with more words.\n\n")
                .arg(section);
    }
    return body;
}

struct CaptureFixture {
    GeneratedCollection collection;
    QTemporaryDir folder;
    ProviderContainer container;
    std::unique_ptr<RecentEntriesList> list;

    CaptureFixture() {
        container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
        container.overrideWithValue(databaseProvider, collection.sharedWorker());
        const AppDirectories dirs = AppDirectories::under(folder.path());
        QDir().mkpath(dirs.documents());
        container.overrideWithValue(appDirectoriesProvider, std::make_shared<AppDirectories>(dirs));
    }
    void showList() {
        list = std::make_unique<RecentEntriesList>(container);
        list->resize(1200, 800);
        list->show();
        await(awaitProviderData(container, homeFilteredEntriesProvider));
        pump(50);
        list->rebuildNow();
        list->finishBuilding();
    }
};

void BM_CaptureSaveShownInHomeList(benchmark::State& state) {
    CaptureFixture f;
    f.showList();
    double worst = 0;
    double writeTotal = 0, emitTotal = 0, filterTotal = 0, rowsTotal = 0, cpuTotal = 0;
    Steady::time_point emitted;
    QObject hook;
    auto source = f.container.read(allEntriesProvider);
    QObject::connect(source.get(), &NotifierBase::changed, &hook, [&] { emitted = Steady::now(); });
    int n = 0;
    for (auto _ : state) {
        CaptureArgs args;
        args.content = QStringLiteral("A saved note %1").arg(n);
        args.tagsText = QStringLiteral("IDEA, WORK, %1, %2, %3")
                            .arg(GeneratedCollection::catalogTag(n % 2000),
                                 GeneratedCollection::catalogTag(7), QStringLiteral("FRESH%1").arg(n));
        ++n;
        auto screen = std::make_unique<CaptureScreen>(f.container, std::nullopt, args);
        screen->resize(900, 700);
        screen->show();
        pump(5);
        Steady::time_point filtered;
        QObject context;
        auto filteredNow = f.container.read(homeFilteredEntriesProvider);
        QObject::connect(filteredNow.get(), &NotifierBase::changed, &context,
                         [&] { filtered = Steady::now(); });
        Steady::time_point written;
        QObject saved;
        auto router = f.container.read(appRouterProvider);
        QObject::connect(router.get(), &AppRouter::locationChanged, &saved, [&] { written = Steady::now(); });
        const double cpuStart = threadCpuMs();
        const auto start = Steady::now();
        screen->save();
        while (filtered == Steady::time_point{})
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const auto rowsStart = Steady::now();
        f.list->rebuildNow();
        f.list->repaint();
        const double ms = millisBetween(start, Steady::now());
        cpuTotal += threadCpuMs() - cpuStart;
        if (written != Steady::time_point{})
            writeTotal += millisBetween(start, written);
        emitTotal += millisBetween(start, emitted);
        filterTotal += millisBetween(emitted, filtered);
        rowsTotal += millisBetween(rowsStart, Steady::now());
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
        screen.reset();
        pump(5);
    }
    const double rounds = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["worst_ms"] = worst;
    state.counters["worst_to_100ms"] = worst / 100.0;
    // Where the time goes: the save's write, the store's emission, the
    // filtered list, the rows.
    state.counters["write_ms"] = writeTotal / rounds;
    state.counters["emitted_ms"] = emitTotal / rounds;
    state.counters["filter_ms"] = filterTotal / rounds;
    state.counters["rows_ms"] = rowsTotal / rounds;
    // The interface thread's own CPU time from the click to the painted row.
    state.counters["cpu_ms"] = cpuTotal / rounds;
}
BENCHMARK(BM_CaptureSaveShownInHomeList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CaptureDraftWrite50KB(benchmark::State& state) {
    CaptureFixture f;
    CaptureArgs args;
    args.content = fiftyKilobyteCaptureBody();
    args.tagsText = QStringLiteral("IDEA, WORK");
    CaptureScreen screen(f.container, std::nullopt, args);
    screen.resize(900, 700);
    screen.show();
    pump(20);
    await(screen.persistDraftNow()); // the first write adds the entry; the rounds update it
    double worst = 0;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        screen.titleField()->setText(QStringLiteral("Round %1").arg(n++));
        const double cpuStart = threadCpuMs();
        await(screen.persistDraftNow());
        const double ms = threadCpuMs() - cpuStart;
        worst = std::max(worst, ms);
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["mean_ui_ms"] = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["worst_ui_ms"] = worst;
    state.counters["worst_to_20ms"] = worst / 20.0;
}
BENCHMARK(BM_CaptureDraftWrite50KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CaptureKeystroke50KB(benchmark::State& state) {
    CaptureFixture f;
    CaptureArgs args;
    args.content = fiftyKilobyteCaptureBody();
    CaptureScreen screen(f.container, std::nullopt, args);
    screen.resize(900, 700);
    screen.show();
    pump(20);
    QTextEdit* area = screen.contentEditor()->richEditor()->writingArea();
    area->setFocus();
    QTextCursor c = area->textCursor();
    c.setPosition(area->document()->characterCount() / 2);
    area->setTextCursor(c);
    double worst = 0;
    for (auto _ : state) {
        const auto start = Steady::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(area, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(area, &release);
        const double ms = millisBetween(start, Steady::now());
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_to_16ms"] = worst / 16.0;
}
BENCHMARK(BM_CaptureKeystroke50KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
