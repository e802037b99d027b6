// The interest graph's speed: the builder over 10,000 entries with 1,000
// tags (at most 50 ms); the layout of 500 tags with one community of 300 on
// the interface thread (at most 100 ms) and of 2,000 tags, which runs on a
// worker, with the longest interface stall until its picture (drawn on a
// worker too) shows (at most 16 ms); and pulse frames of the real canvas
// rendered into a 1400 x 900 image at pixel ratio 1 and 2 with 2,000
// circles, 100 of them glowing (fitted, at 1x, panning and pinching; each at
// most 16 ms at the 95th percentile). The ratio 2 cases run only on a screen
// of that ratio: QT_SCALE_FACTOR=2.

#include "bench_support.h"
#include "support/frame_timing.h"
#include "support/graph_bench_inputs.h"
#include "core/entry/entries_repository.h"
#include "features/interest_graph/domain/interest_graph_builder.h"
#include "features/interest_graph/domain/interest_graph_layout_engine.h"
#include "features/interest_graph/presentation/interest_graph_canvas.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTimer>

#include <algorithm>
#include <random>

namespace velkaris {
namespace {

constexpr double kInterestFrameMs = 16;
const QDateTime kInterestBenchNow(QDate(2025, 6, 10), QTime(12, 0));

// Entries with 3 to 6 tags drawn by a Zipf law over `tags` tags (every tag
// used at least once), created over the last 90 days.
EntryList interestZipfEntries(int entries, int tags, unsigned seed = 5) {
    return bench::zipfEntries(entries, tags, seed, [](EntryWithTags& row, int index, std::mt19937& rng) {
        const int hoursAgo = std::uniform_int_distribution<int>(0, 90 * 24)(rng);
        row.entry.title = QStringLiteral("Entry %1").arg(index);
        row.entry.content = QStringLiteral("Some text of entry %1").arg(index);
        row.entry.createdAt = Instant::fromDateTime(kInterestBenchNow.addSecs(-3600LL * hoursAgo));
    });
}

void BM_InterestBuilder(benchmark::State& state) {
    const EntryList entries = interestZipfEntries(10000, 1000);
    double worst = 0;
    std::size_t nodes = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const InterestGraphData graph = InterestGraphBuilder::build(entries, 8, kInterestBenchNow);
        worst = std::max(worst, double(t.nsecsElapsed()) / 1e6);
        nodes = std::size_t(graph.nodes.size());
        benchmark::DoNotOptimize(graph);
    }
    state.counters["tags"] = double(nodes);
    state.counters["worst_ms"] = worst;
    state.counters["worst_of_50ms"] = worst / 50;
}
BENCHMARK(BM_InterestBuilder)->Iterations(10)->Unit(benchmark::kMillisecond);

// 500 tags: one community of 300 (each tied to the next three), the rest
// in communities of 10.
InterestGraphData interestCommunityGraph() {
    InterestGraphData g;
    auto name = [](int i) { return QStringLiteral("T%1").arg(i, 3, 10, QChar(u'0')); };
    for (int i = 0; i < 500; ++i) {
        InterestGraphNode n;
        n.tag = name(i);
        n.count = 1 + (i * 37) % 40;
        const bool big = i < 300;
        n.community = big ? 0 : 1 + (i - 300) / 10;
        const int first = big ? 0 : 300 + (i - 300) / 10 * 10;
        const int last = big ? 299 : first + 9;
        for (int d = -3; d <= 3; ++d)
            if (d != 0 && i + d >= first && i + d <= last)
                n.neighbours.push_back({name(i + d), 1 + (i + d) % 4});
        g.nodes.push_back(std::move(n));
    }
    return g;
}

void BM_InterestLayout500(benchmark::State& state) {
    const InterestGraphData graph = interestCommunityGraph();
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto shifted = InterestGraphLayoutEngine::shiftToPositive(InterestGraphLayoutEngine::compute(graph));
        worst = std::max(worst, double(t.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(shifted);
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_of_100ms"] = worst / 100;
}
BENCHMARK(BM_InterestLayout500)->Iterations(5)->Unit(benchmark::kMillisecond);

std::shared_ptr<const InterestGraphData> interestLargeGraph() {
    static std::shared_ptr<const InterestGraphData> graph = [] {
        InterestGraphData g =
            InterestGraphBuilder::build(interestZipfEntries(10000, 2000), 8, kInterestBenchNow);
        // Exactly 100 glowing circles, spread over the graph.
        int glowing = 0;
        for (int i = 0; i < g.nodes.size(); ++i) {
            g.nodes[i].usedToday = (i % 20 == 7) && glowing < 100;
            glowing += g.nodes[i].usedToday ? 1 : 0;
        }
        return std::make_shared<const InterestGraphData>(std::move(g));
    }();
    return graph;
}

struct InterestRig {
    std::shared_ptr<GraphTransformController> controller = std::make_shared<GraphTransformController>();
    bool adjusted = false;
    std::unique_ptr<InterestGraphCanvas> canvas;
    QImage image;

    explicit InterestRig(double dpr) {
        canvas = std::make_unique<InterestGraphCanvas>([](const InterestGraphNode&) {});
        canvas->resize(1400, 900);
        image = QImage(QSize(int(1400 * dpr), int(900 * dpr)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        canvas->setAttribute(Qt::WA_DontShowOnScreen);
        canvas->show();
    }
    GraphCanvasInputs inputs() {
        GraphCanvasInputs in;
        in.transformController = controller;
        in.userAdjustedTransform = adjusted;
        in.onUserAdjustedTransform = [this] { adjusted = true; };
        in.onGraphChanged = [this] { adjusted = false; };
        return in;
    }
    void load(const std::shared_ptr<const InterestGraphData>& graph) {
        canvas->setGraph(graph, inputs());
        waitForLayout();
    }
    void waitForLayout() {
        if (!canvas->isLayingOut())
            return;
        QEventLoop loop;
        QObject::connect(canvas.get(), &InterestGraphCanvas::layoutApplied, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Paints and lets the worker draw until the canvas shows the picture of
    // its current layout and matrix, with that layout's glows.
    void waitForPicture() {
        for (;;) {
            canvas->render(&image);
            if (canvas->isPictureCurrent() && !canvas->areGlowsPending() && !canvas->areGlowSpritesPending())
                return;
            QEventLoop loop;
            QObject::connect(canvas.get(), &GraphCanvas::pictureReady, &loop, &QEventLoop::quit);
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    // Whether the canvas's screen has the pixel ratio of the case (run the
    // ratio 2 cases with QT_SCALE_FACTOR=2: rendering into an image of
    // another ratio draws the canvas's picture scaled).
    bool matchesRatio(benchmark::State& state, double dpr) {
        if (std::abs(canvas->devicePixelRatioF() - dpr) < 1e-9)
            return true;
        state.SkipWithError("the screen has another pixel ratio (QT_SCALE_FACTOR)");
        return false;
    }
    double frame(const std::function<void()>& input = {}) {
        QElapsedTimer t;
        t.start();
        if (input)
            input();
        canvas->render(&image);
        return double(t.nsecsElapsed()) / 1e6;
    }
    // A frame with the time the interface thread ran and waited for a
    // processor during it.
    void addFrame(bench::Samples& into, const std::function<void()>& input) {
        const bench::ThreadTimes before = bench::ThreadTimes::now();
        const double ms = frame(input);
        const bench::ThreadTimes after = bench::ThreadTimes::now();
        into.add(ms, double(after.cpuNs - before.cpuNs) / 1e6, double(after.waitNs - before.waitNs) / 1e6);
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &e);
    }
    void pinch(Qt::NativeGestureType type, double value, QPointF at) {
        QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, at, at, at, value,
                              QPointF());
        QApplication::sendEvent(canvas.get(), &e);
    }
};

// Pulse frames: the pulse moves on every frame while the view is fitted,
// at 1x, panned or pinched.
void BM_InterestPulseFrames(benchmark::State& state) {
    const double dpr = double(state.range(0));
    const int mode = int(state.range(1)); // 0 fitted, 1 at 1x, 2 pan, 3 pinch
    const auto graph = interestLargeGraph();
    for (auto _ : state) {
        InterestRig rig(dpr);
        if (!rig.matchesRatio(state, dpr))
            break;
        rig.load(graph);
        if (mode == 1) {
            const QSizeF size = rig.canvas->laidOutSize();
            rig.controller->setValue(
                QTransform::fromTranslate(700 - size.width() / 2, 450 - size.height() / 2));
        }
        // The picture is drawn on a worker; one pulse cycle makes the glow
        // sprites of this scale.
        QElapsedTimer pictureClock;
        pictureClock.start();
        rig.waitForPicture();
        const double first = double(pictureClock.nsecsElapsed()) / 1e6;
        for (int i = 0; i <= InterestGlowSprites::kSteps; ++i)
            rig.frame([&] { rig.canvas->setPulse(double(i) / InterestGlowSprites::kSteps); });
        bench::Samples frames;
        int tick = 0;
        auto pulse = [&] { rig.canvas->setPulse(std::abs(std::fmod(++tick / 54.0, 2.0) - 1.0)); };
        if (mode <= 1) {
            for (int i = 0; i < 120; ++i)
                rig.addFrame(frames, pulse);
        } else if (mode == 2) {
            // A drag inside the graph pans it.
            QPointF at(700, 450);
            rig.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
            for (int i = 0; i < 120; ++i) {
                at += QPointF(4, 2);
                rig.addFrame(frames, [&] {
                    pulse();
                    rig.mouse(QEvent::MouseMove, at, Qt::LeftButton);
                });
            }
            rig.mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        } else {
            const QPointF at(700, 450);
            rig.pinch(Qt::BeginNativeGesture, 0, at);
            for (int i = 0; i < 120; ++i)
                rig.addFrame(frames, [&] {
                    pulse();
                    rig.pinch(Qt::ZoomNativeGesture, i < 60 ? 0.02 : -0.02, at);
                });
            rig.pinch(Qt::EndNativeGesture, 0, at);
        }
        // After a gesture everything is drawn again at the new scale, on
        // the worker: the frame right after the gesture, then the wait for
        // the new picture.
        const double settle = rig.frame();
        QElapsedTimer settleClock;
        settleClock.start();
        rig.waitForPicture();
        state.counters["settle_picture_ms"] = double(settleClock.nsecsElapsed()) / 1e6;
        frames.report(state, {}, kInterestFrameMs);
        state.counters["first_picture_ms"] = first;
        state.counters["settle_frame_ms"] = settle;
    }
}
BENCHMARK(BM_InterestPulseFrames)
    ->ArgNames({"dpr", "mode"})
    ->ArgsProduct({{1, 2}, {0, 1, 2, 3}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A new graph of 2,000 tags handed to a canvas showing another one: the
// layout runs on a worker; the longest gap between two turns of the event
// loop until the new layout is in place and shown, and through the first
// half cycle of the pulse after it (every glow step drawn once), and the
// first full frame after it.
void BM_InterestLargeGraphStall(benchmark::State& state) {
    const auto graph = interestLargeGraph();
    for (auto _ : state) {
        InterestRig rig(1);
        // Drawn into an image of another pixel ratio, the glows would be
        // scaled on every frame and their sprites never settle.
        if (!rig.matchesRatio(state, 1))
            return;
        rig.load(std::make_shared<const InterestGraphData>(
            InterestGraphBuilder::build(interestZipfEntries(300, 60), 8, kInterestBenchNow)));
        rig.waitForPicture();
        QElapsedTimer clock;
        qint64 last = 0, stall = 0;
        QTimer beat;
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, &beat, [&] {
            const qint64 now = clock.nsecsElapsed();
            stall = std::max(stall, now - last);
            last = now;
        });
        clock.start();
        beat.start();
        QElapsedTimer hand;
        hand.start();
        rig.canvas->setGraph(graph, rig.inputs());
        const double handOver = double(hand.nsecsElapsed()) / 1e6;
        rig.waitForLayout();
        // Until the new picture shows, painted as a screen would paint.
        rig.waitForPicture();
        const double total = double(clock.nsecsElapsed()) / 1e6;
        QEventLoop pulsing;
        QTimer::singleShot(InterestGraphCanvas::kPulseMs, &pulsing, &QEventLoop::quit);
        pulsing.exec();
        stall = std::max(stall, clock.nsecsElapsed() - last);
        beat.stop();
        const double firstFrame = rig.frame();
        state.counters["hand_over_ms"] = handOver;
        state.counters["layout_total_ms"] = total;
        state.counters["longest_stall_ms"] = double(stall) / 1e6;
        state.counters["stall_of_16ms"] = double(stall) / 1e6 / kInterestFrameMs;
        state.counters["first_frame_after_ms"] = firstFrame;
    }
}
BENCHMARK(BM_InterestLargeGraphStall)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velkaris
