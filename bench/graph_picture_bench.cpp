// How soon the picture follows a change in the three graph canvases at
// 2,000 nodes (topic graph, tag map, interest graph), rendered into a
// 1400 x 900 image at pixel ratio 1. A frame is fast because it shows the
// last picture while a worker draws the new one; what the user waits for is
// the new picture. Each case times, from the change until the canvas shows
// the picture of its current content and matrix (at most 100 ms):
//   - highlight: another node highlighted;
//   - fit: the window resized, so the graph is fitted to the new size;
//   - graph: another graph of the same size handed over (for the topic and
//     interest graphs including their layout, which runs on a worker; the
//     tag map's graph arrives laid out).
// Each prints the worst time and its ratio to 100 ms.

#include "bench_support.h"
#include "support/graph_bench_inputs.h"
#include "support/graph_canvas_rig.h"
#include "core/entry/entry_stream_providers.h"
#include "features/interest_graph/domain/interest_graph_builder.h"
#include "features/interest_graph/presentation/interest_graph_canvas.h"
#include "features/mindmap/data/mindmap_prepared_graph_provider.h"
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

PictureCase tagCase() {
    static const PreparedTagGraphPtr graphs[] = {
        bench::await(mindmap_prepared_graph::prepare(pictureZipfEntries(10000, 2000, 11), true)),
        bench::await(mindmap_prepared_graph::prepare(pictureZipfEntries(10000, 2000, 12), true))};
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
// interest canvases lay out on a worker).
void pictureSettle(bench::GraphCanvasRig& rig) {
    if (auto* topic = dynamic_cast<TopicGraphCanvas*>(&rig.canvas())) {
        rig.waitFor(topic->isLayingOut(), &TopicGraphCanvas::layoutApplied);
        rig.waitFor(topic->isFittingLabels(), &TopicGraphCanvas::labelsFitted);
    } else if (auto* interest = dynamic_cast<InterestGraphCanvas*>(&rig.canvas())) {
        rig.waitFor(interest->isLayingOut(), &InterestGraphCanvas::layoutApplied);
    }
    rig.waitForPicture();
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
        bench::Samples frames, pictures;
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
            default:
                rig.changeAndWait([&] { c.show(rig, (i + 1) % 2); }, frames, pictures);
                break;
            }
        }
        pictures.report(state, "picture_", kPictureLimitMs);
        state.counters["picture_max_of_100ms"] = pictures.max() / kPictureLimitMs;
        state.counters["frame_max_ms"] = frames.max();
        state.counters["nodes"] = c.nodes(rig);
        // The same picture drawn whole on this thread alone: what the
        // workers share out between them in bands. On a machine whose
        // processors are all busy the workers, which yield to everything
        // else, take longer than this share suggests.
        state.counters["full_draw_one_thread_ms"] = rig.fullDrawMs();
    }
}
BENCHMARK(BM_GraphPictureLatency)
    ->ArgNames({"graph", "change"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velkaris
