// Picture optimisation: a 4000 x 3000 camera JPEG reduced to lossless WebP,
// once on the calling thread (the worker's cost) and once awaited from the
// interface thread while a 5 ms timer measures the longest gap between its
// ticks (the interface stall).

#include "core/attachments/image_attachment_optimizer.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>

using namespace velkaris;

namespace {

// Photo-like content: smooth gradients, shapes and sensor-like noise, the kind
// of picture lossless coding finds hardest.
const QByteArray& cameraJpeg() {
    // Built on the first call and kept, so both benchmarks read the same bytes. They call this
    // before their loops, which keeps drawing and encoding out of the measured time.
    static const QByteArray bytes = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        // The fixed seed keeps the noise and shapes the same from run to run, so times and sizes
        // can be compared.
        QRandomGenerator rng(42);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int n = int(rng.bounded(16));
                // The same n, 0 to 15, goes into all three channels, so the noise changes
                // brightness. The mask wraps large sums: at x = 3999 the red value is 249 + n, and
                // n = 15 gives 264, stored as 8.
                line[x] = qRgb((x / 16 + n) & 0xFF, (y / 12 + n) & 0xFF, ((x + y) / 28 + n) & 0xFF);
            }
        }
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 40; ++i) {
            p.setBrush(QColor::fromHsv(int(rng.bounded(360)), 160, 200));
            p.drawEllipse(QPointF(rng.bounded(4000), rng.bounded(3000)), 60 + rng.bounded(400), 60 + rng.bounded(300));
        }
        // The painter must let go of the image before it is saved.
        p.end();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        return out;
    }();
    return bytes;
}

} // namespace

static void BM_Optimize4000x3000JpegOnWorker(benchmark::State& state) {
    const QByteArray& jpeg = cameraJpeg();
    qint64 outBytes = 0;
    for (auto _ : state) {
        auto result = ImageAttachmentOptimizer::optimizeNow(jpeg);
        if (!result) state.SkipWithError("optimisation failed");
        else outBytes = result->bytes.size();
    }
    state.counters["jpeg_kb"] = double(jpeg.size()) / 1024;
    state.counters["webp_kb"] = double(outBytes) / 1024;
}
BENCHMARK(BM_Optimize4000x3000JpegOnWorker)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_Optimize4000x3000JpegInterfaceStall(benchmark::State& state) {
    const QByteArray& jpeg = cameraJpeg();
    const ImageAttachmentOptimizer optimizer;
    double worstGapMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer ticker;
        QElapsedTimer sinceTick;
        double gapMs = 0;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
            // The gap includes the timer's own interval, so an undisturbed loop reads about 5 ms
            // rather than 0.
            gapMs = std::max(gapMs, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        bool done = false;
        // The coroutine uses the locals of this iteration by reference, so the iteration must not
        // end before done is set.
        auto run = [&]() -> QCoro::Task<> {
            QCoro::Task<std::optional<OptimizedImage>> task = optimizer.optimizeBytes(jpeg);
            std::optional<OptimizedImage> result = co_await task;
            benchmark::DoNotOptimize(result);
            done = true;
            loop.quit();
        };
        // Started before run(), so that work optimizeBytes does on this thread before its first
        // suspension counts towards the first gap.
        sinceTick.start();
        ticker.start();
        auto task = run();
        // If the task finished without suspending, its quit() came before exec() and had no
        // effect; entering the loop then would wait forever.
        if (!done) loop.exec();
        ticker.stop();
        worstGapMs = std::max(worstGapMs, gapMs);
    }
    state.counters["max_ui_stall_ms"] = worstGapMs;
}
BENCHMARK(BM_Optimize4000x3000JpegInterfaceStall)->Unit(benchmark::kMillisecond)->Iterations(3);

