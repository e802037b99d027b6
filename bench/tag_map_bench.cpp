// The tag map's speed: frames of the real canvas rendered into a 1400 x 900
// image at pixel ratio 1 and 2 (2,000 pills with their edges, fitted,
// panning, pinching and on a highlight; every frame should take at most
// 16 ms), the way from the listed entries to the drawn map (10,000 entries
// with 1,000 tags should take at most 1.5 s without an interface stall over
// 16 ms; 2,000 tags reported), and a switch of the map representation (a
// paint within 100 ms).

#include "bench_support.h"
#include "core/di/async_data_await.h"
#include "core/di/async_notifier.h"
#include "core/settings/preference_store.h"
#include "features/home/data/home_filter_providers.h"
#include "features/mindmap/data/map_representation_notifiers.h"
#include "features/mindmap/data/mindmap_prepared_graph_provider.h"
#include "features/mindmap/presentation/map_tab_view.h"
#include "features/mindmap/presentation/tag_graph_view.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <random>

namespace velkaris {
namespace {

constexpr double kFrameLimitMs = 16;

// Entries with 3 to 6 tags drawn by a Zipf law over `tags` tags; every tag
// is used at least once.
EntryList zipfEntries(int entries, int tags, unsigned seed = 11) {
    std::mt19937 rng(seed);
    std::vector<double> weights(static_cast<std::size_t>(tags));
    for (int i = 0; i < tags; ++i)
        weights[std::size_t(i)] = 1.0 / (i + 1);
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    std::uniform_int_distribution<int> howMany(3, 6);
    EntryList list;
    list.reserve(std::size_t(entries));
    for (int e = 0; e < entries; ++e) {
        EntryWithTags row;
        row.entry.id = e + 1;
        row.entry.content = QStringLiteral("Entry %1").arg(e);
        QStringList names;
        if (e < tags)
            names << QStringLiteral("TAG%1").arg(e);
        const int n = howMany(rng);
        while (names.size() < n) {
            const QString t = QStringLiteral("TAG%1").arg(pick(rng));
            if (!names.contains(t))
                names << t;
        }
        row.tags = names;
        list.push_back(std::move(row));
    }
    return list;
}

PreparedTagGraphPtr preparedGraph(int tags) {
    static std::map<int, PreparedTagGraphPtr> cache;
    auto& slot = cache[tags];
    if (!slot)
        slot =
            bench::await(mindmap_prepared_graph::prepare(zipfEntries(std::max(10000, tags * 3), tags), true));
    return slot;
}

struct FrameStats {
    std::vector<double> ms;
    double at(double q) {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))];
    }
};

void report(benchmark::State& state, FrameStats& frames) {
    const double p50 = frames.at(0.5), p95 = frames.at(0.95), worst = frames.at(1.0);
    state.counters["p50_ms"] = p50;
    state.counters["p95_ms"] = p95;
    state.counters["max_ms"] = worst;
    state.counters["p95_of_16ms"] = p95 / kFrameLimitMs;
}

struct CanvasRig {
    ProviderContainer container;
    std::shared_ptr<GraphTransformController> controller = std::make_shared<GraphTransformController>();
    std::optional<QString> highlighted;
    bool adjusted = false;
    std::unique_ptr<TagGraphView> view;
    QImage image;

    CanvasRig(const PreparedTagGraphPtr& graph, double dpr) {
        view = std::make_unique<TagGraphView>([](const TagGraphNodePlacement&) {});
        view->resize(1400, 900);
        image = QImage(QSize(int(1400 * dpr), int(900 * dpr)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        view->setGraph(graph, inputs());
    }
    GraphCanvasInputs inputs() {
        GraphCanvasInputs in;
        in.transformController = controller;
        in.userAdjustedTransform = adjusted;
        in.highlighted = highlighted;
        in.onUserAdjustedTransform = [this] { adjusted = true; };
        in.onHighlightChanged = [this](std::optional<QString> h) { highlighted = std::move(h); };
        return in;
    }
    // One frame: the canvas paints into the image as it would on screen.
    double frame(const std::function<void()>& input = {}) {
        QElapsedTimer t;
        t.start();
        if (input)
            input();
        view->render(&image);
        return double(t.nsecsElapsed()) / 1e6;
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(view.get(), &e);
    }
    void pinch(Qt::NativeGestureType type, double value, QPointF at) {
        QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, at, at, at, value,
                              QPointF());
        QApplication::sendEvent(view.get(), &e);
    }
};

void BM_TagMapFrames(benchmark::State& state) {
    const double dpr = double(state.range(0));
    const int mode = int(state.range(1)); // 0 fitted, 1 at 1x, 2 pan, 3 pinch, 4 highlight
    PreparedTagGraphPtr graph = preparedGraph(2000);
    for (auto _ : state) {
        CanvasRig rig(graph, dpr);
        rig.frame(); // first frame: shadows and glyphs cached
        FrameStats frames;
        if (mode == 1) {
            // At 1x about the middle of the drawing.
            const QSizeF size = graph->laidOut.size;
            rig.controller->setValue(
                QTransform::fromTranslate(700 - size.width() / 2, 450 - size.height() / 2));
        }
        if (mode <= 1) {
            // Every frame drawn from scratch, as after a change.
            for (int i = 0; i < 60; ++i)
                frames.ms.push_back(rig.frame([&] { rig.view->invalidateRendering(); }));
        } else if (mode == 2) {
            QPointF at(700, 450);
            rig.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
            for (int i = 0; i < 60; ++i) {
                at += QPointF(7, 3);
                frames.ms.push_back(rig.frame([&] { rig.mouse(QEvent::MouseMove, at, Qt::LeftButton); }));
            }
            rig.mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
            frames.ms.push_back(rig.frame());
        } else if (mode == 3) {
            const QPointF at(700, 450);
            rig.pinch(Qt::BeginNativeGesture, 0, at);
            for (int i = 0; i < 60; ++i)
                frames.ms.push_back(
                    rig.frame([&] { rig.pinch(Qt::ZoomNativeGesture, i < 30 ? 0.04 : -0.04, at); }));
            frames.ms.push_back(rig.frame([&] { rig.pinch(Qt::EndNativeGesture, 0, at); }));
        } else {
            const auto& nodes = graph->laidOut.nodes;
            for (int i = 0; i < 60; ++i) {
                rig.highlighted = nodes[(i * 37) % nodes.size()].node.name;
                frames.ms.push_back(rig.frame([&] { rig.view->setGraph(graph, rig.inputs()); }));
            }
        }
        report(state, frames);
    }
}
BENCHMARK(BM_TagMapFrames)
    ->ArgNames({"dpr", "mode"})
    ->ArgsProduct({{1, 2}, {0, 1, 2, 3, 4}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// From a new list of entries to the first drawn map, with the longest gap
// between two turns of the event loop meanwhile.
void BM_TagMapEntriesToDrawnMap(benchmark::State& state) {
    const int tags = int(state.range(0));
    const EntryList entries = zipfEntries(10000, tags);
    for (auto _ : state) {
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
        PreparedTagGraphPtr graph = bench::await(mindmap_prepared_graph::prepare(entries, true));
        CanvasRig rig(graph, 1);
        rig.frame();
        const double total = double(clock.nsecsElapsed()) / 1e6;
        stall = std::max(stall, clock.nsecsElapsed() - last);
        beat.stop();
        state.counters["total_ms"] = total;
        state.counters["of_1500ms"] = total / 1500.0;
        state.counters["longest_stall_ms"] = double(stall) / 1e6;
        state.counters["stall_of_16ms"] = double(stall) / 1e6 / kFrameLimitMs;
    }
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
    FrameStats frames;
    for (auto _ : state) {
        for (MapRepresentation r : {MapRepresentation::tags, MapRepresentation::mindmap}) {
            QElapsedTimer t;
            t.start();
            tab.selector()->segment(r)->click();
            tab.render(&image);
            frames.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["p50_ms"] = frames.at(0.5);
    state.counters["max_ms"] = frames.at(1.0);
    state.counters["max_of_100ms"] = frames.at(1.0) / 100.0;
}
BENCHMARK(BM_TagMapRepresentationSwitch)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velkaris
