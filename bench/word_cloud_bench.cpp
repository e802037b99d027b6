// The word cloud's speed: building the items from 10,000 entries of about
// 500 characters (at most 100 ms), laying out 60 items (at most 50 ms),
// entrance frames of a full cloud at pixel ratio 1 and 2 (every frame at
// most 16 ms; the words' sprites, drawn once per layout, reported beside
// them), and the long-press export of a 1400 x 900 canvas at pixel
// ratio 2 (no interface stall over 100 ms; the PNG is encoded and written
// on a worker).

#include "bench_support.h"
#include "core/entry/entries_repository.h"
#include "core/files/app_directories.h"
#include "core/theme/app_theme.h"
#include "features/wordcloud/domain/word_cloud_builder.h"
#include "features/wordcloud/domain/word_cloud_layout.h"
#include "features/wordcloud/presentation/word_cloud_canvas.h"
#include "features/wordcloud/presentation/word_cloud_painter.h"
#include "platform/share_sheet.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <random>

namespace velkaris {
namespace {

constexpr double kBuildLimitMs = 100;
constexpr double kLayoutLimitMs = 50;
constexpr double kFrameLimitMs = 16;
constexpr double kStallLimitMs = 100;

// The export runs at the screen's pixel ratio: this program's screens have 2
// (set before the application object reads it) unless the caller chose a
// ratio; the other benchmarks in this program read it too.
const bool kHighDensityScreens = [] {
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

// Note-like text: words drawn by a Zipf law from a vocabulary of letter-only
// words (English-like and German-like, some with umlauts), with the usual
// stop words and punctuation between them.
QStringList cloudVocabulary() {
    static const char* const stems[] = {"garden", "travel", "meeting", "budget", "design", "review", "recipe",
                                        "tomato", "basil",  "berlin",  "lisbon", "straße", "grüße",  "museum",
                                        "photo",  "camera", "novel",   "mystery", "winter", "summer", "project"};
    QStringList words;
    for (const char* stem : stems)
        for (const char* suffix : {"", "s", "ing", "er", "en", "ly", "ation", "hood", "wise", "ful"})
            words << QString::fromUtf8(stem) + QString::fromLatin1(suffix);
    for (const char* stop : {"the", "and", "with", "from", "that", "this", "have", "und", "oder", "nicht"})
        words << QString::fromLatin1(stop);
    return words;
}

EntryList cloudEntries(int count, int chars, unsigned seed = 7) {
    const QStringList vocabulary = cloudVocabulary();
    std::vector<double> weights(std::size_t(vocabulary.size()));
    for (std::size_t i = 0; i < weights.size(); ++i)
        weights[i] = 1.0 / double(i + 1);
    std::mt19937 rng(seed);
    std::discrete_distribution<int> word(weights.begin(), weights.end());
    std::uniform_int_distribution<int> tag(0, 299);
    const QString separators = QStringLiteral("  ,.  ;\n");
    EntryList rows;
    rows.reserve(std::size_t(count));
    for (int e = 0; e < count; ++e) {
        EntryWithTags row;
        row.entry.id = e + 1;
        QString text;
        text.reserve(chars + 20);
        while (text.size() < chars) {
            text += vocabulary[word(rng)];
            text += separators[int(rng() % std::size_t(separators.size()))];
        }
        row.entry.content = text;
        row.entry.title = vocabulary[word(rng)] + QLatin1Char(' ') + vocabulary[word(rng)];
        row.tags = {QStringLiteral("TAG%1").arg(tag(rng)), QStringLiteral("TOPIC%1").arg(tag(rng) % 40)};
        rows.push_back(std::move(row));
    }
    return rows;
}

// This thread's processor time: on a machine shared with other work the
// wall time of a frame includes the time other processes ran.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void reportAgainst(benchmark::State& state, std::vector<double> ms, double limit, const char* name) {
    std::sort(ms.begin(), ms.end());
    const double p50 = ms[ms.size() / 2];
    const double p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["p50_ms"] = p50;
    state.counters["p95_ms"] = p95;
    state.counters["max_ms"] = ms.back();
    state.counters[name] = ms.back() / limit;
}

void BM_WordCloudBuild(benchmark::State& state) {
    const EntryList rows = cloudEntries(10000, 500);
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QList<WordFrequency> items = WordCloudBuilder::build(rows);
        ms.push_back(clock.nsecsElapsed() / 1e6);
        benchmark::DoNotOptimize(items);
    }
    reportAgainst(state, ms, kBuildLimitMs, "max_of_100ms");
}
BENCHMARK(BM_WordCloudBuild)->Unit(benchmark::kMillisecond)->Iterations(10);

QList<WordFrequency> sixtyItems() {
    QList<WordFrequency> items = WordCloudBuilder::build(cloudEntries(2000, 500));
    return items;
}

// Arguments: canvas width, height, and whether the window is wide.
void BM_WordCloudLayout(benchmark::State& state) {
    BundledFonts::configure();
    const QList<WordFrequency> items = sixtyItems();
    const QSizeF canvas(double(state.range(0)), double(state.range(1)));
    const bool wide = state.range(2) != 0;
    std::vector<double> ms;
    std::size_t placed = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto words = WordCloudLayout::compute(items, WordCloudColorMode::art, canvas, wide);
        ms.push_back(clock.nsecsElapsed() / 1e6);
        placed = words.size();
    }
    state.counters["items"] = double(items.size());
    state.counters["placed"] = double(placed);
    reportAgainst(state, ms, kLayoutLimitMs, "max_of_50ms");
}
BENCHMARK(BM_WordCloudLayout)
    ->Args({1088, 844, 1})
    ->Args({1400, 900, 1})
    ->Args({600, 400, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// Argument: pixel ratio. 90 frames across the entrance of a full cloud on a
// 1400 x 900 canvas.
void BM_WordCloudEntranceFrames(benchmark::State& state) {
    BundledFonts::configure();
    const qreal ratio = qreal(state.range(0));
    const QSizeF canvas(1400, 900);
    const auto words = WordCloudLayout::compute(sixtyItems(), WordCloudColorMode::colorful, canvas, true);
    QImage image((canvas * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    std::vector<double> ms;
    std::vector<double> cpu;
    double prepare = 0;
    for (auto _ : state) {
        // Once per layout: the texts and the sprites of the words.
        QElapsedTimer once;
        once.start();
        const auto texts = WordCloudPainter::layoutTexts(words);
        const auto sprites = WordCloudPainter::renderSprites(words, texts, ratio);
        prepare = once.nsecsElapsed() / 1e6;
        for (int f = 0; f <= 90; ++f) {
            QElapsedTimer clock;
            clock.start();
            const double cpuStart = threadCpuMs();
            image.fill(Qt::white);
            QPainter painter(&image);
            WordCloudPainter::paintSprites(painter, words, sprites, ratio, f / 90.0);
            painter.end();
            cpu.push_back(threadCpuMs() - cpuStart);
            ms.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    std::sort(cpu.begin(), cpu.end());
    state.counters["p95_cpu_ms"] = cpu[std::min(cpu.size() - 1, cpu.size() * 95 / 100)];
    state.counters["max_cpu_ms"] = cpu.back();
    state.counters["max_cpu_of_16ms"] = cpu.back() / kFrameLimitMs;
    state.counters["words"] = double(words.size());
    state.counters["sprites_once_ms"] = prepare;
    reportAgainst(state, ms, kFrameLimitMs, "max_of_16ms");
}
BENCHMARK(BM_WordCloudEntranceFrames)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

class NoShareSheet : public ShareSheet {
public:
    QCoro::Task<> shareFile(QString, QString, QString, QString) override { co_return; }
};

// The long-press export of a 1400 x 900 canvas at pixel ratio 2: the longest
// gap between two turns of the event loop while it runs, and its whole time.
void BM_WordCloudExport(benchmark::State& state) {
    BundledFonts::configure();
    QTemporaryDir dir;
    ProviderContainer container;
    container.overrideWithValue(shareSheetProvider, std::static_pointer_cast<ShareSheet>(std::make_shared<NoShareSheet>()));
    container.overrideWithValue(appDirectoriesProvider, std::make_shared<AppDirectories>(AppDirectories::under(dir.path())));
    WordCloudCanvas canvas(container);
    canvas.resize(1400, 900);
    WordCloudCanvas::Inputs inputs;
    inputs.words = sixtyItems();
    inputs.colorMode = WordCloudColorMode::colorful;
    canvas.setInputs(std::move(inputs));
    std::vector<double> stalls;
    std::vector<double> totals;
    for (auto _ : state) {
        QElapsedTimer gap;
        double worst = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            worst = std::max(worst, gap.nsecsElapsed() / 1e6);
            gap.restart();
        });
        QElapsedTimer total;
        total.start();
        gap.start();
        tick.start();
        bench::await(canvas.saveWordCloudImage());
        worst = std::max(worst, gap.nsecsElapsed() / 1e6);
        tick.stop();
        stalls.push_back(worst);
        totals.push_back(total.nsecsElapsed() / 1e6);
    }
    // The image the worker encodes: the canvas at the screen's pixel ratio.
    const qreal ratio = canvas.devicePixelRatioF();
    state.counters["pixel_ratio"] = ratio;
    QElapsedTimer render;
    render.start();
    const QImage image = canvas.renderImage(ratio);
    state.counters["render_ms"] = render.nsecsElapsed() / 1e6;
    state.counters["image_px"] = double(image.width()) * image.height();
    std::sort(totals.begin(), totals.end());
    state.counters["export_total_ms"] = totals[totals.size() / 2];
    reportAgainst(state, stalls, kStallLimitMs, "max_stall_of_100ms");
}
BENCHMARK(BM_WordCloudExport)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace velkaris
