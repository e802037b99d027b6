// The capture screen over a heavy collection (10,000 roots, 2,000 revisions,
// three tags each). Targets, each printed as its ratio to the limit (below 1
// meets it):
//   - a save with five tags shows the new entry in the home list within
//     100 ms of the click on Save (written, the new home screen built, the
//     store's list emitted, filtered, the row built and painted);
//   - the draft write of a 50 KB body costs under 20 ms of interface-thread
//     time (the thread's own CPU time: the database work runs on its worker);
//   - one keystroke into a 50 KB body with the draft listeners attached
//     stays under 16 ms.

#include "bench_support.h"
#include "support/frame_timing.h"
#include "support/generated_collection.h"
#include "support/stall_probe.h"

#include "core/database/database_provider.h"
#include "core/entry/entry_stream_providers.h"
#include "core/files/app_directories.h"
#include "core/router/app_router.h"
#include "core/settings/preference_store.h"
#include "features/capture/presentation/capture_screen.h"
#include "core/settings/home_start_view_notifier.h"
#include "features/home/presentation/compact_entry_tile.h"
#include "features/home/presentation/home_screen.h"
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

#include <algorithm>
#include <cstdio>
#include <any>
#include <vector>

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
    std::shared_ptr<PreferenceStore> prefs = std::make_shared<PreferenceStore>();

    CaptureFixture() {
        container.overrideWithValue(sharedPreferencesProvider, prefs);
        container.overrideWithValue(databaseProvider, collection.sharedWorker());
        const AppDirectories dirs = AppDirectories::under(folder.path());
        QDir().mkpath(dirs.documents());
        container.overrideWithValue(appDirectoriesProvider, std::make_shared<AppDirectories>(dirs));
    }
};

// The path the app takes: the home screen (on its list) pushes the capture
// screen; Save writes, goes to "/" (which builds a new home screen) and the
// new row appears at the top of its list. A round ends when that row is
// built and the window painted with it.
void BM_CaptureSaveShownInHomeList(benchmark::State& state) {
    CaptureFixture f;
    f.prefs->setString(QString::fromLatin1(HomeStartViewNotifier::kKey), QStringLiteral("list"));
    auto router = f.container.read(appRouterProvider);
    RouterView view;
    view.resize(1200, 800);
    router->attach(&view);
    view.show();
    auto homeList = [&]() -> RecentEntriesList* {
        auto* home = qobject_cast<HomeScreen*>(router->currentPage());
        return home ? qobject_cast<RecentEntriesList*>(home->pageOf(HomeView::list)) : nullptr;
    };
    auto topContent = [&]() -> QString {
        RecentEntriesList* list = homeList();
        if (!list || list->state() != RecentEntriesList::State::list) return {};
        const QList<CompactEntryTile*> tiles = list->tiles();
        // The editor hands the body back as markdown, with its own line end.
        return tiles.isEmpty() ? QString() : tiles.front()->input().row.entry.content.trimmed();
    };
    for (int i = 0; i < 1000 && topContent().isEmpty(); ++i) pump(10);
    pump(200);

    double worst = 0;
    double homeTotal = 0, emitTotal = 0, shownTotal = 0, paintTotal = 0, cpuTotal = 0;
    std::vector<double> rounds;
    Steady::time_point emitted;
    QObject hook;
    auto source = f.container.read(allEntriesProvider);
    QObject::connect(source.get(), &NotifierBase::changed, &hook, [&] { emitted = Steady::now(); });
    Steady::time_point announced;
    QObject::connect(f.collection.sharedWorker().get(), &DbWorker::tablesChanged, &hook, [&] {
        if (announced == Steady::time_point{}) announced = Steady::now();
    });
    double announceTotal = 0;
    Steady::time_point home;
    QObject routed;
    QObject::connect(router.get(), &AppRouter::locationChanged, &routed, [&](const QString& location) {
        if (location == QLatin1String("/")) home = Steady::now();
    });
    // Where the interface thread was in the slow rounds: its own work,
    // waiting for a processor, or blocked.
    StallProbe probe(25);
    double worstCpu = 0, worstWait = 0;
    int n = 0;
    for (auto _ : state) {
        CaptureArgs args;
        args.content = QStringLiteral("A saved note %1").arg(n);
        args.tagsText = QStringLiteral("IDEA, WORK, %1, %2, %3")
                            .arg(GeneratedCollection::catalogTag(n % 2000),
                                 GeneratedCollection::catalogTag(7), QStringLiteral("FRESH%1").arg(n));
        ++n;
        router->push(QStringLiteral("/capture"), std::any(args));
        pump(30);
        auto* screen = qobject_cast<CaptureScreen*>(router->currentPage());
        if (!screen) {
            state.SkipWithError("the capture screen did not open");
            break;
        }
        home = emitted = announced = {};
        probe.start();
        const ThreadTimes timesStart = ThreadTimes::now();
        const double cpuStart = threadCpuMs();
        const auto start = Steady::now();
        screen->save();
        QElapsedTimer patience;
        patience.start();
        while (topContent() != args.content && patience.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (topContent() != args.content) {
            std::fprintf(stderr, "top row: %s\n", qPrintable(topContent()));
            state.SkipWithError(home == Steady::time_point{} ? "the save did not go home"
                                                             : "the saved row was not shown");
            break;
        }
        const auto shown = Steady::now();
        view.repaint();
        const auto painted = Steady::now();
        probe.stop();
        const ThreadTimes timesEnd = ThreadTimes::now();
        const double ms = millisBetween(start, painted);
        if (ms > worst) {
            worstCpu = double(timesEnd.cpuNs - timesStart.cpuNs) / 1e6;
            worstWait = double(timesEnd.waitNs - timesStart.waitNs) / 1e6;
        }
        cpuTotal += threadCpuMs() - cpuStart;
        if (home != Steady::time_point{}) homeTotal += millisBetween(start, home);
        if (emitted != Steady::time_point{}) emitTotal += millisBetween(start, emitted);
        if (announced != Steady::time_point{}) announceTotal += millisBetween(start, announced);
        shownTotal += millisBetween(start, shown);
        paintTotal += millisBetween(shown, painted);
        worst = std::max(worst, ms);
        rounds.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        pump(30);
    }
    const double count = double(std::max<size_t>(1, rounds.size()));
    state.counters["worst_ms"] = worst;
    state.counters["worst_to_100ms"] = worst / 100.0;
    // The slowest round split: the interface thread on a processor, and
    // runnable but waiting for one.
    state.counters["worst_cpu_ms"] = worstCpu;
    state.counters["worst_wait_ms"] = worstWait;
    std::sort(rounds.begin(), rounds.end());
    state.counters["median_ms"] = rounds.empty() ? 0 : rounds[rounds.size() / 2];
    // Where the time goes, from the click: the new home screen built, the
    // changed tables announced, the store's list emitted again, the row
    // built, the window painted.
    state.counters["home_built_ms"] = homeTotal / count;
    state.counters["announced_ms"] = announceTotal / count;
    state.counters["emitted_ms"] = emitTotal / count;
    state.counters["row_built_ms"] = shownTotal / count;
    state.counters["paint_ms"] = paintTotal / count;
    // The interface thread's own CPU time from the click to the painted row.
    state.counters["cpu_ms"] = cpuTotal / count;
    probe.print(stdout, 4, 3);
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
