// How soon the picture follows a change in the three graph canvases at
// 2,000 nodes (topic graph, tag map, interest graph), rendered into a
// 1400 x 900 image at pixel ratio 1. A frame is fast because it shows the
// last picture while a worker draws the new one; what the user waits for is
// the new picture. Each case times, from the change until the canvas shows
// the picture of its current content and matrix (at most 100 ms):
//   - highlight: another node highlighted;
//   - fit: the window resized, so the graph is fitted to the new size;
//   - graph: another graph of the same size handed over; the old picture
//     stays until the new graph is laid out, so the picture counts from the
//     hand-over until it shows the new layout. The topic and interest
//     canvases lay out on a worker (layout_max_ms: hand-over to layout in
//     place); the tag map's graph arrives laid out, and its layout, made
//     before the hand-over while the old map stays, is timed on its own
//     (layout_max_ms) and added to the picture
//     (layout_and_picture_max_ms).
// Each prints the worst time and its ratio to 100 ms. The picture is drawn
// first for the view and then, in a second picture, for the margin kept
// around it for panning; the view is drawn in bands on the background
// threads, which run at a low priority: on a machine whose processors are
// busy with other programs the times here grow with that load, while
// view_draw_one_thread_ms gives the work the view takes on one thread.

#include "bench_support.h"
#include "support/graph_bench_inputs.h"
#include "support/graph_canvas_rig.h"
#include "core/entry/entry_stream_providers.h"
#include "features/interest_graph/domain/interest_graph_builder.h"
#include "features/interest_graph/domain/interest_graph_layout_engine.h"
#include "features/interest_graph/presentation/interest_graph_canvas.h"
#include "features/mindmap/data/mindmap_prepared_graph_provider.h"
#include "features/mindmap/data/tag_graph_layout_engine.h"
#include "features/mindmap/domain/tag_graph_positions.h"
#include "features/mindmap/presentation/tag_graph_view.h"
#include "features/topic_graph/domain/topic_graph_builder.h"
#include "features/topic_graph/presentation/topic_graph_canvas.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

namespace velkaris {
namespace {

constexpr double kPictureLimitMs = 100;
const QDateTime kPictureBenchNow(QDate(2025, 6, 10), QTime(12, 0));

// Entries with 3 to 6 tags drawn by a Zipf law over `tags` tags; every tag
// is used at least once; created over the last 90 days.
EntryList pictureZipfEntries(int entries, int tags, unsigned seed) {
    return bench::zipfEntries(entries, tags, seed, [](EntryWithTags& row, int index, std::mt19937& rng) {
        row.entry.content = QStringLiteral("Entry %1").arg(index);
        const int hoursAgo = std::uniform_int_distribution<int>(0, 90 * 24)(rng);
        const Instant at = Instant::fromDateTime(kPictureBenchNow.addSecs(-3600LL * hoursAgo));
        row.entry.createdAt = at;
        row.entry.updatedAt = at;
    });
}

std::shared_ptr<const TopicGraphData> pictureTopicGraph(int topics, int extra, unsigned seed) {
    return std::make_shared<const TopicGraphData>(bench::topicBenchGraph(topics, extra, seed));
}

// One graph canvas with two graphs of 2,000 nodes to switch between.
struct PictureCase {
    std::function<std::unique_ptr<GraphCanvas>()> make;
    // Hands graph 0 or 1 over with the rig's inputs.
    std::function<void(bench::GraphCanvasRig&, int)> show;
    // A highlight key of the graph shown, by number.
    std::function<QString(bench::GraphCanvasRig&, int)> key;
    std::function<double(bench::GraphCanvasRig&)> nodes;
};

PictureCase topicCase() {
    static const std::shared_ptr<const TopicGraphData> graphs[] = {pictureTopicGraph(262, 2000, 11),
                                                                   pictureTopicGraph(262, 2000, 12)};
    PictureCase c;
    c.make = [] { return std::make_unique<TopicGraphCanvas>([](const QString&) {}); };
    c.show = [](bench::GraphCanvasRig& rig, int g) { rig.canvas<TopicGraphCanvas>().setGraph(graphs[g], rig.inputs()); };
    c.key = [](bench::GraphCanvasRig& rig, int i) {
        const auto& placements = *rig.canvas<TopicGraphCanvas>().placements();
        return placements[std::size_t(i * 37) % placements.size()].key;
    };
    c.nodes = [](bench::GraphCanvasRig& rig) { return double(rig.canvas<TopicGraphCanvas>().placements()->size()); };
    return c;
}

// The tag map prepared (built, measured and laid out) from its entries.
PreparedTagGraphPtr tagPrepared(unsigned seed, double* ms = nullptr) {
    EntryList entries = pictureZipfEntries(10000, 2000, seed);
    QElapsedTimer timer;
    timer.start();
    PreparedTagGraphPtr prepared = bench::await(mindmap_prepared_graph::prepare(std::move(entries), true));
    if (ms)
        *ms = bench::msSince(timer);
    return prepared;
}

double tagPrepareMs() {
    double ms = 0;
    tagPrepared(13, &ms);
    return ms;
}

PictureCase tagCase() {
    static const PreparedTagGraphPtr graphs[] = {tagPrepared(11), tagPrepared(12)};
    PictureCase c;
    c.make = [] { return std::make_unique<TagGraphView>([](const TagGraphNodePlacement&) {}); };
    c.show = [](bench::GraphCanvasRig& rig, int g) { rig.canvas<TagGraphView>().setGraph(graphs[g], rig.inputs()); };
    c.key = [](bench::GraphCanvasRig&, int i) {
        const auto& nodes = graphs[0]->laidOut.nodes;
        return nodes[std::size_t(i * 37) % nodes.size()].node.name;
    };
    c.nodes = [](bench::GraphCanvasRig&) { return double(graphs[0]->laidOut.nodes.size()); };
    return c;
}

PictureCase interestCase() {
    static const std::shared_ptr<const InterestGraphData> graphs[] = {
        std::make_shared<const InterestGraphData>(
            InterestGraphBuilder::build(pictureZipfEntries(10000, 2000, 11), 8, kPictureBenchNow)),
        std::make_shared<const InterestGraphData>(
            InterestGraphBuilder::build(pictureZipfEntries(10000, 2000, 12), 8, kPictureBenchNow))};
    PictureCase c;
    c.make = [] { return std::make_unique<InterestGraphCanvas>([](const InterestGraphNode&) {}); };
    c.show = [](bench::GraphCanvasRig& rig, int g) {
        rig.canvas<InterestGraphCanvas>().setGraph(graphs[g], rig.inputs());
    };
    c.key = [](bench::GraphCanvasRig&, int i) {
        const auto& nodes = graphs[0]->nodes;
        return nodes[(i * 37) % nodes.size()].tag;
    };
    c.nodes = [](bench::GraphCanvasRig&) { return double(graphs[0]->nodes.size()); };
    return c;
}

// Waits until the canvas has laid out what it was handed (the topic and
// interest canvases lay out on a worker); the milliseconds since `since`
// when the layout was in place.
double pictureLayoutSettle(bench::GraphCanvasRig& rig, const QElapsedTimer& since) {
    if (auto* topic = dynamic_cast<TopicGraphCanvas*>(&rig.canvas())) {
        rig.waitFor(topic->isLayingOut(), &TopicGraphCanvas::layoutApplied);
        const double laidOut = bench::msSince(since);
        // Labels still being fitted count when the view draws text; fitted
        // small, a graph shows shapes only and its picture is complete
        // without them.
        rig.waitFor(topic->isFittingShownLabels(), &TopicGraphCanvas::labelsFitted);
        return laidOut;
    }
    if (auto* interest = dynamic_cast<InterestGraphCanvas*>(&rig.canvas()))
        rig.waitFor(interest->isLayingOut(), &InterestGraphCanvas::layoutApplied);
    return bench::msSince(since);
}

void pictureSettle(bench::GraphCanvasRig& rig) {
    QElapsedTimer since;
    since.start();
    pictureLayoutSettle(rig, since);
    rig.waitForPicture();
    // A topic graph shown without text fits its labels after its first
    // picture; the cases start once they are in.
    if (auto* topic = dynamic_cast<TopicGraphCanvas*>(&rig.canvas())) {
        rig.waitFor(topic->isFittingLabels(), &TopicGraphCanvas::labelsFitted);
        rig.waitForPicture();
    }
}

void BM_GraphPictureLatency(benchmark::State& state) {
    const int graph = int(state.range(0));
    const int change = int(state.range(1));
    const PictureCase c = graph == 0 ? topicCase() : graph == 1 ? tagCase() : interestCase();
    for (auto _ : state) {
        bench::GraphCanvasRig rig(c.make(), 1);
        if (!rig.matchesPixelRatio(state))
            return;
        c.show(rig, 0);
        pictureSettle(rig);
        bench::Samples frames, pictures, layouts;
        for (int i = 0; i < 8; ++i) {
            switch (change) {
            case 0:
                rig.highlighted = c.key(rig, i);
                rig.changeAndWait([&] { c.show(rig, 0); }, frames, pictures);
                break;
            case 1: {
                // Every other round back to the full size.
                const QSize size = i % 2 == 0 ? QSize(1200, 780) : QSize(bench::GraphCanvasRig::kWidth,
                                                                         bench::GraphCanvasRig::kHeight);
                rig.changeAndWait([&] { rig.canvas().resize(size); }, frames, pictures);
                break;
            }
            default: {
                // The old picture stays until the new graph is laid out: the
                // new picture counts once it shows the new layout.
                QElapsedTimer changed;
                changed.start();
                rig.addFrame(frames, [&] { c.show(rig, (i + 1) % 2); });
                layouts.add(pictureLayoutSettle(rig, changed));
                pictures.add(rig.waitForPicture(changed));
                break;
            }
            }
        }
        pictures.report(state, "picture_", kPictureLimitMs);
        if (change == 2) {
            // For the tag map the layout is made before the canvas gets
            // the graph (the old map stays meanwhile), so a new map shows
            // after that layout and this picture.
            if (graph == 1)
                layouts.add(tagPrepareMs());
            state.counters["layout_max_ms"] = layouts.max();
            state.counters["layout_max_of_100ms"] = layouts.max() / kPictureLimitMs;
            if (graph == 1) {
                state.counters["layout_and_picture_max_ms"] = layouts.max() + pictures.max();
                state.counters["layout_and_picture_max_of_100ms"] = (layouts.max() + pictures.max()) / kPictureLimitMs;
            }
        }
        state.counters["picture_max_of_100ms"] = pictures.max() / kPictureLimitMs;
        state.counters["frame_max_ms"] = frames.max();
        state.counters["nodes"] = c.nodes(rig);
        // The same picture drawn whole on this thread alone: what the
        // workers share out between them in bands. On a machine whose
        // processors are all busy the workers, which yield to everything
        // else, take longer than this share suggests.
        state.counters["full_draw_one_thread_ms"] = rig.fullDrawMs();
        // The view alone, what the first picture after a change holds.
        state.counters["view_draw_one_thread_ms"] = rig.viewDrawMs();
    }
}
BENCHMARK(BM_GraphPictureLatency)
    ->ArgNames({"graph", "change"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The tag map's position step alone (the force layout and the overlap
// separation of 2,000 tags), on the calling thread with the background
// threads' help: the most of what a new tag map waits for before its
// picture.
void BM_TagPositions2000(benchmark::State& state) {
    const PreparedTagGraphPtr prepared = tagPrepared(11);
    QList<QSizeF> halfSizes;
    for (const TagGraphNodePlacement& p : prepared->laidOut.nodes)
        halfSizes.push_back(p.halfSize);
    const TagGraphPositionArgs args = TagGraphLayoutEngine::positionArgs(prepared->graph, halfSizes);
    for (auto _ : state) {
        auto positions = computeTagGraphPositions(args);
        benchmark::DoNotOptimize(positions);
    }
    state.counters["nodes"] = double(args.nodeCount);
}
BENCHMARK(BM_TagPositions2000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The interest graph's layout alone, on the calling thread with the
// background threads' help, at 2,000 tags: what a new interest graph waits
// for before its picture.
void BM_InterestLayout2000(benchmark::State& state) {
    const InterestGraphData graph = InterestGraphBuilder::build(pictureZipfEntries(10000, 2000, 11), 8, kPictureBenchNow);
    for (auto _ : state) {
        auto placements = InterestGraphLayoutEngine::compute(graph);
        benchmark::DoNotOptimize(placements);
    }
    state.counters["nodes"] = double(graph.nodes.size());
}
BENCHMARK(BM_InterestLayout2000)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velkaris
