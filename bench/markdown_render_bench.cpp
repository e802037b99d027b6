// Rendering an entry body and greying a card picture happen while a screen
// opens. Targets, each printed with its ratio: building the document of a
// 20 KB markdown body under 30 ms; greying a 720-pixel background on a worker
// with no interface stall over 16 ms (one frame).

#include "features/topics/presentation/mindboard_card_background.h"
#include "shared/utils/raster_image_decoder.h"
#include "shared/widgets/markdown_document_builder.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTextDocument>
#include <QTimer>
#include <QtConcurrent>

#include <chrono>

using namespace velkaris;

namespace {

// Appends whole sections until the UTF-8 size reaches 20,480 bytes. The size is checked only
// before a section is added, so the text ends on a complete section and may run over by up to one;
// markdown_kb reports the real size.
QString twentyKilobytesOfMarkdown() {
    QString md;
    int section = 0;
    while (md.toUtf8().size() < 20 * 1024) {
        ++section;
        // One arg call replaces each %1 in the string, so the heading and both links carry the
        // same section number.
        md += QStringLiteral(
                  "## Section %1\n\nSome **bold** words, some *soft* ones, ~~struck~~ and `inline code`, "
                  "with a [link](https://example.org/%1) and www.example.com/%1 in a paragraph that goes "
                  "on for a while to look like a real note.\n\n")
                  .arg(section);
        md += QStringLiteral("- [x] a finished task\n- [ ] an open task\n  - a nested point\n\n");
        md += QStringLiteral("| Item | Count |\n|:--|--:|\n| apples | %1 |\n| pears | 7 |\n\n").arg(section);
        md += QStringLiteral("```\nlet x = %1;\nprint(x);\n```\n\n> A quoted thought, *emphasised*.\n\n")
                  .arg(section);
    }
    return md;
}

// Builds a repeatable picture without an asset file: each channel is a ramp that wraps at 256, so
// red at x = 40 is 280 & 255 = 24.
QByteArray photoJpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // RGB32 stores four bytes per pixel, which is what lets a row be written as QRgb values.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

} // namespace

static void BM_BuildDocumentOf20KbMarkdown(benchmark::State& state) {
    const QString markdown = twentyKilobytesOfMarkdown();
    MarkdownStyle style;
    style.base.setPixelSize(16);
    style.text = Qt::black;
    style.primary = QColor(0x1565c0);
    style.onSurfaceVariant = Qt::darkGray;
    style.outlineVariant = Qt::gray;
    style.surfaceContainerHighest = Qt::lightGray;
    style.background = Qt::white;
    double totalMs = 0;
    for (auto _ : state) {
        // A new document for each pass keeps earlier content out of the build. Its construction
        // and destruction fall outside mean_ms but inside the time the benchmark library reports.
        QTextDocument doc;
        const auto start = std::chrono::steady_clock::now();
        MarkdownDocumentBuilder builder(style);
        builder.build(markdown, &doc);
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(doc.characterCount());
    }
    const double meanMs = totalMs / double(state.iterations());
    state.counters["mean_ms"] = meanMs;
    state.counters["ratio_to_limit"] = meanMs / 30.0;
    state.counters["markdown_kb"] = double(markdown.toUtf8().size()) / 1024;
}
BENCHMARK(BM_BuildDocumentOf20KbMarkdown)->Unit(benchmark::kMillisecond);

// Decoding a 4000 x 3000 photo at 720 pixels and greying it on a worker while
// the interface thread's event loop keeps ticking every 5 ms.
static void BM_GreyBackgroundInterfaceStall(benchmark::State& state) {
    // Encoded once, outside the measured loop. The worker reads it by reference, so it must
    // outlive each greying job.
    const QByteArray jpeg = photoJpeg(4000, 3000);
    double worstGapMs = 0;
    double totalMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer ticker;
        QElapsedTimer sinceTick;
        double gapMs = 0;
        ticker.setInterval(5);
        // A blocked event loop delivers the tick late, so the time since the previous tick shows
        // the stall: a 20 ms gap gives a ratio of 20 / 16 = 1.25.
        QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
            gapMs = std::max(gapMs, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        bool done = false;
        QElapsedTimer whole;
        // The captures live in this closure, not in the coroutine's frame, so it must stay a named
        // variable until the coroutine has finished.
        auto run = [&]() -> QCoro::Task<> {
            QFuture<QImage> greying = QtConcurrent::run([&jpeg] {
                return MindboardCardBackground::toGrey(
                    RasterImageDecoder::decode(jpeg, MindboardCardBackground::kDecodeWidth, true));
            });
            // Suspending here hands control back to the event loop, which keeps the ticker running
            // while the worker decodes and greys.
            const QImage grey = co_await greying;
            benchmark::DoNotOptimize(grey.width());
            done = true;
            loop.quit();
        };
        whole.start();
        sinceTick.start();
        ticker.start();
        auto task = run();
        // If the coroutine finished before this point, its quit() came before exec() and had no
        // effect; entering the loop then would wait forever.
        if (!done)
            loop.exec();
        ticker.stop();
        // Runs from before the job is queued until the loop has ended, so worker_ms includes
        // scheduling and the resume as well as the work itself.
        totalMs += whole.nsecsElapsed() / 1e6;
        worstGapMs = std::max(worstGapMs, gapMs);
    }
    state.counters["worker_ms"] = totalMs / double(state.iterations());
    state.counters["max_ui_stall_ms"] = worstGapMs;
    state.counters["stall_ratio_to_16ms"] = worstGapMs / 16.0;
}
BENCHMARK(BM_GreyBackgroundInterfaceStall)->Unit(benchmark::kMillisecond)->Iterations(5);

// Greying alone, for the picture size the background keeps.
static void BM_GreyConversion720(benchmark::State& state) {
    // Built once outside the loop, so each pass measures only toGrey over 720 x 480 = 345,600
    // translucent pixels, with no decoding.
    QImage image(720, 480, QImage::Format_ARGB32);
    image.fill(QColor(200, 100, 50, 200));
    for (auto _ : state)
        benchmark::DoNotOptimize(MindboardCardBackground::toGrey(image));
}
BENCHMARK(BM_GreyConversion720)->Unit(benchmark::kMillisecond);
