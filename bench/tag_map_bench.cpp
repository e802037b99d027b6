// The tag map's speed: frames of the real canvas rendered into a 1400 x 900
// image at pixel ratio 1 and 2 (the cases of ratio 2 run when the screen
// has it: QT_SCALE_FACTOR=2) (2,000 pills with their edges, fitted,
// panning, pinching and on a highlight; every frame should take at most
// 16 ms), the way from the listed entries to the drawn map (10,000 entries
// with 1,000 tags should take at most 1.5 s without an interface stall over
// 16 ms; 2,000 tags reported), and a switch of the map representation (a
// paint within 100 ms).

#include "bench_support.h"
#include "support/graph_bench_inputs.h"
#include "support/graph_canvas_rig.h"
#include "support/stall_probe.h"
#include "core/di/async_data_await.h"
#include "core/di/async_notifier.h"
#include "core/settings/preference_store.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/mindmap/data/map_representation_notifiers.h"
#include "features/mindmap/data/mindmap_prepared_graph_provider.h"
#include "features/home/presentation/map_tab_view.h"
#include "features/mindmap/presentation/tag_graph_painter.h"
#include "features/mindmap/presentation/tag_graph_view.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <random>

namespace velkaris {
namespace {

// Entries with 3 to 6 tags drawn by a Zipf law over `tags` tags; every tag
// is used at least once.
EntryList zipfEntries(int entries, int tags, unsigned seed = 11) {
    return bench::zipfEntries(entries, tags, seed);
}

PreparedTagGraphPtr preparedGraph(int tags) {
    static std::map<int, PreparedTagGraphPtr> cache;
    auto& slot = cache[tags];
    if (!slot)
        slot =
            bench::await(mindmap_prepared_graph::prepare(zipfEntries(std::max(10000, tags * 3), tags), true));
    return slot;
}

// Frames of the canvas: 0 fitted, 1 at 1x, 2 panning, 3 pinching, 4 a
// highlight moving to another pill on every frame. The interface thread
// shows the last picture while a worker renders the new one: a frame is
// the input and the paint of the view; the picture counters give the time
// from a change until its picture is shown, and "full_draw" the same
// picture drawn on the interface thread, as the canvas did before.
void BM_TagMapFrames(benchmark::State& state) {
    const double dpr = double(state.range(0));
    const int mode = int(state.range(1));
    PreparedTagGraphPtr graph = preparedGraph(2000);
    for (auto _ : state) {
        bench::GraphCanvasRig rig(std::make_unique<TagGraphView>([](const TagGraphNodePlacement&) {}), dpr);
        if (!rig.matchesPixelRatio(state))
            return;
        auto& view = rig.canvas<TagGraphView>();
        QElapsedTimer shown;
        shown.start();
        const double first = rig.frame([&] { view.setGraph(graph, rig.inputs()); });
        rig.waitForPicture();
        const double firstPicture = bench::msSince(shown);
        if (mode == 1) {
            rig.centreAtOne(graph->laidOut.size);
            rig.waitForPicture();
        }
        bench::Samples frames, pictures;
        if (mode <= 1) {
            for (int i = 0; i < 10; ++i)
                rig.changeAndWait([&] { view.invalidateRendering(); }, frames, pictures);
        } else if (mode == 2) {
            frames = rig.panFrames(QPointF(7, 3), 60);
        } else if (mode == 3) {
            frames = rig.pinchFrames(0.04, 60);
        } else {
            const auto& nodes = graph->laidOut.nodes;
            for (int i = 0; i < 60; ++i) {
                rig.highlighted = nodes[(i * 37) % nodes.size()].node.name;
                rig.addFrame(frames, [&] { view.setGraph(graph, rig.inputs()); });
            }
            bench::Samples changes;
            for (int i = 0; i < 5; ++i) {
                rig.highlighted = nodes[(i * 53 + 11) % nodes.size()].node.name;
                rig.changeAndWait([&] { view.setGraph(graph, rig.inputs()); }, changes, pictures);
            }
        }
        state.counters["settle_ms"] = rig.waitForPicture();
        frames.report(state);
        if (!pictures.empty())
            pictures.report(state, "picture_", 100);
        state.counters["first_frame_ms"] = first;
        state.counters["first_picture_ms"] = firstPicture;
        const double full = rig.fullDrawMs();
        state.counters["full_draw_ms"] = full;
        state.counters["frame_p95_of_full_draw"] = frames.p95() / full;
        state.counters["edges"] = double(graph->laidOut.edges.size());
    }
}
BENCHMARK(BM_TagMapFrames)
    ->ArgNames({"dpr", "mode"})
    ->ArgsProduct({{1, 2}, {0, 1, 2, 3, 4}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The whole map drawn once into a 1400 x 900 image at a pixel ratio, fitted
// (0) or at 1x (1): its edges written straight into the image's pixels
// against the same picture stroked by the raster engine (a clip covering the
// image keeps the painter from handing its lines over).
void BM_TagMapEdgeDrawing(benchmark::State& state) {
    const double dpr = double(state.range(0));
    const bool atOne = state.range(1) == 1;
    PreparedTagGraphPtr graph = preparedGraph(2000);
    const TagGraphPainter painter(&graph->laidOut);
    const QSizeF content = graph->laidOut.size;
    const double scale = atOne ? 1.0
                               : std::min((1400 - GraphCanvas::kFitMargin) / content.width(),
                                          (900 - GraphCanvas::kFitMargin) / content.height());
    const QTransform t(scale, 0, 0, scale, (1400 - content.width() * scale) / 2,
                       (900 - content.height() * scale) / 2);
    QImage image(int(1400 * dpr), int(900 * dpr), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    const QColor surface(Qt::white);
    auto draw = [&](bool direct) {
        image.fill(surface);
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        if (!direct)
            p.setClipRect(QRectF(0, 0, 1400, 900));
        p.setWorldTransform(t);
        painter.paint(p, t.inverted().mapRect(QRectF(0, 0, 1400, 900)), scale * dpr, surface);
    };
    bench::Samples direct, raster;
    for (auto _ : state) {
        direct.add(bench::timeMs([&] { draw(true); }));
        raster.add(bench::timeMs([&] { draw(false); }));
    }
    state.counters["direct_p50_ms"] = direct.p50();
    state.counters["raster_p50_ms"] = raster.p50();
    state.counters["direct_of_raster"] = direct.p50() / raster.p50();
}
BENCHMARK(BM_TagMapEdgeDrawing)
    ->ArgNames({"dpr", "at_one"})
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// From a new list of entries to the first drawn map, with the longest gap
// between two turns of the event loop meanwhile. As on the Graphs page, the
// map's window is open and painted and the application has drawn text
// before the entries arrive: a window shown for the first time maps its
// whole backing store, and the first text loads the font database, each of
// which alone can take longer than a frame. The entries are handed over as
// the list shares them, without a copy on the interface thread.
void BM_TagMapEntriesToDrawnMap(benchmark::State& state) {
    const int tags = int(state.range(0));
    const EntryList entries = zipfEntries(10000, tags);
    // Run it in its own session (setsid -w) as a launched app is: the kernel
    // shares processor time out by session.
    bench::StallProbe probe;
    for (auto _ : state) {
        bench::GraphCanvasRig rig(std::make_unique<TagGraphView>([](const TagGraphNodePlacement&) {}), 1);
        rig.frame();
        QFontMetricsF(QFont()).horizontalAdvance(QStringLiteral("Tags"));
        std::vector<EntryWithTags> handedOver = entries;
        {
            QEventLoop settle;
            QTimer::singleShot(100, &settle, &QEventLoop::quit);
            settle.exec();
        }
        probe.start();
        bench::StallMeter stalls;
        QElapsedTimer clock;
        clock.start();
        stalls.start();
        PreparedTagGraphPtr graph = bench::await(mindmap_prepared_graph::prepare(std::move(handedOver), true));
        rig.frame([&] { rig.canvas<TagGraphView>().setGraph(graph, rig.inputs()); });
        rig.waitForPicture();
        const double total = bench::msSince(clock);
        const double stall = stalls.stopMs();
        probe.stop();
        state.counters["total_ms"] = total;
        state.counters["of_1500ms"] = total / 1500.0;
        state.counters["longest_stall_ms"] = stall;
        state.counters["stall_of_16ms"] = stall / bench::kFrameBudgetMs;
        state.counters["dpr"] = rig.canvas<TagGraphView>().devicePixelRatioF();
    }
    probe.print(stdout, 4, 3);
}
BENCHMARK(BM_TagMapEntriesToDrawnMap)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A tap on a selector segment until the tab has painted the new view.
void BM_TagMapRepresentationSwitch(benchmark::State& state) {
    ProviderContainer container;
    auto prefs = std::make_shared<PreferenceStore>();
    container.overrideWithValue(sharedPreferencesProvider, prefs);
    auto rows =
        std::make_shared<AsyncNotifier<EntryList>>(AsyncValue<EntryList>::data(zipfEntries(10000, 1000)));
    container.overrideWith(homeFilteredEntriesProvider, [rows](Ref&) { return rows; });
    bench::await(awaitProviderData(container, mindmapPreparedGraphProvider));
    MapTabView tab(container, true, {}, {});
    tab.resize(1400, 900);
    tab.setAttribute(Qt::WA_DontShowOnScreen);
    tab.show();
    QImage image(1400, 900, QImage::Format_ARGB32_Premultiplied);
    tab.render(&image);
    bench::Samples frames;
    for (auto _ : state) {
        for (MapRepresentation r : {MapRepresentation::tags, MapRepresentation::mindmap}) {
            frames.add(bench::timeMs([&] {
                tab.selector()->segment(r)->click();
                tab.render(&image);
            }));
        }
    }
    state.counters["p50_ms"] = frames.p50();
    state.counters["max_ms"] = frames.max();
    state.counters["max_of_100ms"] = frames.max() / 100.0;
}
BENCHMARK(BM_TagMapRepresentationSwitch)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velkaris
