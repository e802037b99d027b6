// The topic graph's speed: the provider over 200 topics with their members
// and 2,000 listed entries (at most 300 ms, with the longest interface stall
// meanwhile at most 16 ms); the layout of 100 topics x 8 entries on the
// interface thread (at most 150 ms) and of a 2,000-node graph (which the
// canvas lays out on a worker: the longest stall while it does); and frames
// of the real canvas rendered into a 1400 x 900 image at pixel ratio 1 and
// 2 (the cases of ratio 2 run when the screen has it: QT_SCALE_FACTOR=2)
// with 2,000 nodes: fitted, at 1x, panning, pinching and with a highlight
// changing on every frame (each at most 16 ms at the 95th percentile).

#include "bench_support.h"
#include "support/graph_bench_inputs.h"
#include "support/graph_canvas_rig.h"
#include "core/database/app_database.h"
#include "core/di/async_data_await.h"
#include "core/entry/entries_repository.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/topic_graph/data/topic_graph_data_provider.h"
#include "features/topic_graph/domain/topic_graph_builder.h"
#include "features/topic_graph/domain/topic_graph_layout_engine.h"
#include "features/topic_graph/presentation/topic_graph_canvas.h"
#include "features/topics/data/topics_repository.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <random>

namespace velkaris {
namespace {

using bench::topicBenchGraph;

void BM_TopicGraphLayout(benchmark::State& state) {
    const int topics = int(state.range(0));
    const TopicGraphData graph = topicBenchGraph(topics, topics * 4);
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto shifted = TopicGraphLayoutEngine::shiftToPositive(TopicGraphLayoutEngine::compute(graph));
        worst = std::max(worst, double(t.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(shifted);
    }
    state.counters["nodes"] = double(graph.topics.size() + graph.entries.size());
    state.counters["worst_ms"] = worst;
    state.counters["worst_of_150ms"] = worst / 150;
    state.counters["worst_of_16ms"] = worst / bench::kFrameBudgetMs;
}
// 100 topics with up to 8 entries each; 262 topics give 2,000 nodes.
BENCHMARK(BM_TopicGraphLayout)->Arg(100)->Arg(262)->Iterations(3)->Unit(benchmark::kMillisecond);

std::shared_ptr<const TopicGraphData> topicLargeGraph() {
    static auto graph = std::make_shared<const TopicGraphData>(topicBenchGraph(262, 2000));
    return graph;
}

std::unique_ptr<GraphCanvas> topicCanvas() {
    return std::make_unique<TopicGraphCanvas>([](const QString&) {});
}

// Shows `graph` and waits until it is laid out and its labels are fitted.
void topicLoad(bench::GraphCanvasRig& rig, const std::shared_ptr<const TopicGraphData>& graph) {
    auto& canvas = rig.canvas<TopicGraphCanvas>();
    canvas.setGraph(graph, rig.inputs());
    rig.waitFor(canvas.isLayingOut(), &TopicGraphCanvas::layoutApplied);
    rig.waitFor(canvas.isFittingLabels(), &TopicGraphCanvas::labelsFitted);
}

// Frames: 0 fitted, 1 at 1x, 2 panning, 3 pinching, 4 a highlight that
// moves to another node on every frame. The interface thread shows the
// last picture while a worker renders the new one: a frame is the input and
// the paint of the view; the picture counters give the time from a change
// until its picture is shown, and "full_draw" the same picture drawn on the
// interface thread, as the canvas did before.
void BM_TopicGraphFrames(benchmark::State& state) {
    const double dpr = double(state.range(0));
    const int mode = int(state.range(1));
    const auto graph = topicLargeGraph();
    for (auto _ : state) {
        bench::GraphCanvasRig rig(topicCanvas(), dpr);
        if (!rig.matchesPixelRatio(state))
            return;
        auto& canvas = rig.canvas<TopicGraphCanvas>();
        topicLoad(rig, graph);
        if (mode == 1)
            rig.centreAtOne(canvas.laidOutSize());
        QElapsedTimer shown;
        shown.start();
        const double first = rig.frame();
        rig.waitForPicture();
        const double firstPicture = bench::msSince(shown);
        bench::Samples frames, pictures;
        if (mode <= 1) {
            for (int i = 0; i < 20; ++i)
                rig.changeAndWait([&] { canvas.invalidateRendering(); }, frames, pictures);
        } else if (mode == 2) {
            frames = rig.panFrames(QPointF(4, 2), 60);
        } else if (mode == 3) {
            frames = rig.pinchFrames(0.02, 60);
        } else {
            const auto& placements = *canvas.placements();
            for (int i = 0; i < 60; ++i) {
                rig.highlighted = placements[std::size_t(i * 37) % placements.size()].key;
                rig.addFrame(frames, [&] { canvas.setGraph(graph, rig.inputs()); });
            }
            bench::Samples changes;
            for (int i = 0; i < 10; ++i) {
                rig.highlighted = placements[std::size_t(i * 53 + 11) % placements.size()].key;
                rig.changeAndWait([&] { canvas.setGraph(graph, rig.inputs()); }, changes, pictures);
            }
        }
        state.counters["settle_ms"] = rig.waitForPicture();
        state.counters["nodes"] = double(canvas.placements()->size());
        frames.report(state);
        if (!pictures.empty())
            pictures.report(state, "picture_", 100);
        state.counters["first_frame_ms"] = first;
        state.counters["first_picture_ms"] = firstPicture;
        const double full = rig.fullDrawMs();
        state.counters["full_draw_ms"] = full;
        state.counters["frame_p95_of_full_draw"] = frames.p95() / full;
    }
}
BENCHMARK(BM_TopicGraphFrames)
    ->ArgNames({"dpr", "mode"})
    ->ArgsProduct({{1, 2}, {0, 1, 2, 3, 4}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A 2,000-node graph handed to a canvas showing a small one: the longest
// gap between two turns of the event loop until the new layout is in place.
void BM_TopicGraphLargeGraphStall(benchmark::State& state) {
    const auto graph = topicLargeGraph();
    for (auto _ : state) {
        bench::GraphCanvasRig rig(topicCanvas(), 1);
        auto& canvas = rig.canvas<TopicGraphCanvas>();
        topicLoad(rig, std::make_shared<const TopicGraphData>(topicBenchGraph(10, 40)));
        rig.waitForPicture();
        bench::StallMeter stalls;
        QElapsedTimer clock;
        clock.start();
        stalls.start();
        canvas.setGraph(graph, rig.inputs());
        rig.waitFor(canvas.isLayingOut(), &TopicGraphCanvas::layoutApplied);
        const double layout = bench::msSince(clock);
        rig.waitFor(canvas.isFittingLabels(), &TopicGraphCanvas::labelsFitted);
        const double labels = bench::msSince(clock);
        rig.waitForPicture();
        const double stall = stalls.stopMs();
        state.counters["layout_total_ms"] = layout;
        state.counters["labels_total_ms"] = labels;
        state.counters["picture_total_ms"] = bench::msSince(clock);
        state.counters["longest_stall_ms"] = stall;
        state.counters["stall_of_16ms"] = stall / bench::kFrameBudgetMs;
    }
}
BENCHMARK(BM_TopicGraphLargeGraphStall)->Iterations(1)->Unit(benchmark::kMillisecond);

// The provider over a real store: 200 topics of two member tags each, 2,000
// listed entries; the time from asking to the graph and the longest gap in
// the event loop meanwhile (the reads run on the database's own thread).
void BM_TopicGraphProvider(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("topics.db"));
    auto worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
    worker->setOpeningHook(AppDatabase::openingHook());
    ProviderContainer container;
    container.overrideWithValue(databaseProvider, worker);
    container.overrideWithValue<Clock>(clockProvider, std::make_shared<SystemClock>());
    auto listed = std::make_shared<AsyncNotifier<EntryList>>(AsyncValue<EntryList>::loading());
    container.overrideWith(homeFilteredEntriesProvider, [listed](Ref&) { return listed; });
    auto topics = container.read(topicsRepositoryProvider);
    for (int i = 0; i < 200; ++i)
        bench::await(topics->createTopic(QStringLiteral("Topic %1").arg(i),
                                         {QStringLiteral("A%1").arg(i), QStringLiteral("B%1").arg(i)}));
    EntryList rows;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> tag(0, 199);
    for (int i = 0; i < 2000; ++i) {
        EntryWithTags row;
        row.entry.id = i + 1;
        row.entry.title = QStringLiteral("Entry %1").arg(i);
        row.entry.content = QStringLiteral("Body %1").arg(i);
        row.tags = {QStringLiteral("A%1").arg(tag(rng)), QStringLiteral("B%1").arg(tag(rng))};
        rows.push_back(row);
    }
    listed->setState(AsyncValue<EntryList>::data(rows));
    for (auto _ : state) {
        container.invalidate(topicGraphDataProvider);
        bench::StallMeter stalls;
        QElapsedTimer clock;
        clock.start();
        stalls.start();
        const TopicGraphData graph = bench::await(awaitProviderData(container, topicGraphDataProvider));
        const double stall = stalls.stopMs();
        const double total = bench::msSince(clock);
        state.counters["topics"] = double(graph.topics.size());
        state.counters["total_ms"] = total;
        state.counters["total_of_300ms"] = total / 300;
        state.counters["longest_stall_ms"] = stall;
        state.counters["stall_of_16ms"] = stall / bench::kFrameBudgetMs;
    }
    container.disposeAll();
    bench::await(worker->close());
}
BENCHMARK(BM_TopicGraphProvider)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velkaris

namespace velkaris {
namespace {
// Fitting every label of the 2,000-node graph once (as the canvas does on a
// worker after each layout).
void BM_TopicGraphLabels(benchmark::State& state) {
    const auto graph = topicLargeGraph();
    const auto placements = TopicGraphLayoutEngine::compute(*graph);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (const TopicGraphPlacement& p : placements)
            benchmark::DoNotOptimize(TopicGraphPainter::fitLabel(p));
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.counters["all_ms"] = ms;
        state.counters["per_label_ms"] = ms / double(placements.size());
    }
}
BENCHMARK(BM_TopicGraphLabels)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
} // namespace velkaris
