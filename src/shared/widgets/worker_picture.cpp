#include "worker_picture.h"

#include "shared/utils/background_pool.h"
#include "shared/utils/parts_together.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <cmath>
#include <utility>
#include <vector>

namespace velkaris {

namespace {
// How long a replaced picture is kept for the next drawing.
constexpr int kSpareMs = 3000;
constexpr int kBandsPerCore = 4;
constexpr int kMinBandRows = 32;

// The stop flag of the picture whose band this thread draws.
thread_local const std::atomic<bool>* tWorkerPictureStop = nullptr;

// A picture is handed back to the system on a worker: it takes the
// interface thread several milliseconds.
void workerPictureFreeLater(QImage image) {
    if (!image.isNull())
        runInBackground([image = std::move(image)]() mutable { image = QImage(); });
}

// Drawings whose owner went while they ran. They own what they read but
// draw with the application's fonts, so they are waited for before the
// application object is gone, not by their owner: a view replaced while
// its picture is drawn would stop the interface for the rest of the drawing.
struct WorkerPictureOrphans {
    std::mutex mutex;
    std::vector<QFuture<QImage>> drawings;
    bool routineAdded = false;
};

WorkerPictureOrphans& workerPictureOrphans() {
    static WorkerPictureOrphans orphans;
    return orphans;
}

void workerPictureWaitForOrphans() {
    WorkerPictureOrphans& orphans = workerPictureOrphans();
    std::vector<QFuture<QImage>> drawings;
    {
        std::lock_guard<std::mutex> guard(orphans.mutex);
        drawings.swap(orphans.drawings);
        orphans.routineAdded = false;
    }
    for (QFuture<QImage>& drawing : drawings)
        drawing.waitForFinished();
}

void workerPictureLeaveBehind(QFuture<QImage> drawing) {
    if (!QCoreApplication::instance()) {
        drawing.waitForFinished();
        return;
    }
    WorkerPictureOrphans& orphans = workerPictureOrphans();
    bool addRoutine = false;
    {
        std::lock_guard<std::mutex> guard(orphans.mutex);
        std::erase_if(orphans.drawings, [](const QFuture<QImage>& d) { return d.isFinished(); });
        orphans.drawings.push_back(std::move(drawing));
        addRoutine = !std::exchange(orphans.routineAdded, true);
    }
    if (addRoutine)
        qAddPostRoutine(workerPictureWaitForOrphans);
}
} // namespace

WorkerPicture::WorkerPicture(QObject* parent) : QObject(parent) {
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] { onFinished(); });
    m_spareTimer.setSingleShot(true);
    m_spareTimer.setInterval(kSpareMs);
    connect(&m_spareTimer, &QTimer::timeout, this, [this] { dropSpare(); });
}

// A drawing still running is told to stop (its bands not yet begun are
// skipped) and left to end on its own.
WorkerPicture::~WorkerPicture() {
    m_waiting.reset();
    if (m_running) {
        m_cancelled->store(true, std::memory_order_relaxed);
        workerPictureLeaveBehind(m_watcher.future());
    }
}

bool WorkerPicture::isRequested(const Spec& spec) const {
    return (hasImage() && m_spec == spec) || (m_running && *m_running == spec) ||
           (m_waiting && m_waiting->spec == spec);
}

void WorkerPicture::request(const Spec& spec, Draw draw, Kind kind) {
    if (isRequested(spec))
        return;
    if (m_running) {
        // An extra picture is not waited for: its bands not yet begun are
        // skipped and it is not shown.
        if (m_runningKind == Kind::Extra)
            m_cancelled->store(true, std::memory_order_relaxed);
        m_waiting = Waiting{spec, std::move(draw), kind};
        return;
    }
    start(spec, std::move(draw), kind);
}

void WorkerPicture::clear() {
    m_image = QImage();
    m_spec = Spec();
}

void WorkerPicture::stopExtra() {
    if (m_waiting && m_waiting->kind == Kind::Extra)
        m_waiting.reset();
    if (m_running && m_runningKind == Kind::Extra)
        m_cancelled->store(true, std::memory_order_relaxed);
}

void WorkerPicture::dropSpare() {
    workerPictureFreeLater(std::exchange(m_spare, QImage()));
}

bool WorkerPicture::stopRequested() {
    const std::atomic<bool>* stop = tWorkerPictureStop;
    return stop && stop->load(std::memory_order_relaxed);
}

QImage WorkerPicture::render(const Spec& spec, const Draw& draw, int bands, QImage reuse,
                             const std::atomic<bool>* stop) {
    const double dpr = spec.devicePixelRatio;
    const QSize pixels(int(std::ceil(spec.rect.width() * dpr)), int(std::ceil(spec.rect.height() * dpr)));
    if (pixels.isEmpty())
        return {};
    // Opaque: drawn to the screen as a plain copy, without blending.
    QImage image;
    if (reuse.size() == pixels && reuse.format() == QImage::Format_RGB32)
        image = std::exchange(reuse, QImage());
    else
        image = QImage(pixels, QImage::Format_RGB32);
    reuse = QImage();
    image.setDevicePixelRatio(1);
    image.fill(spec.fill);
    // Bands of at least 32 rows, four per core: each covers its own rows of
    // the one image, so the bands draw side by side without sharing pixels.
    // A graph's shapes and lines crowd into a few rows; with one band per
    // core the band over them would hold up the picture while the others
    // idle, so whoever is free takes the next of the narrower bands.
    if (bands <= 0)
        bands = std::clamp(QThread::idealThreadCount(), 1, 8) * kBandsPerCore;
    bands = std::clamp(std::min(bands, pixels.height() / kMinBandRows), 1, pixels.height());
    std::vector<int> edges;
    for (int b = 0; b <= bands; ++b)
        edges.push_back(int(std::lround(double(pixels.height()) * b / bands)));
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto drawBand = [&](int b) {
        if (stop && stop->load(std::memory_order_relaxed))
            return;
        lowerThreadPriority();
        // Restored after the band, so that nothing else this pool thread
        // runs later sees this picture's flag.
        const std::atomic<bool>* const outer = std::exchange(tWorkerPictureStop, stop);
        struct Restore {
            const std::atomic<bool>* outer;
            ~Restore() { tWorkerPictureStop = outer; }
        } restore{outer};
        const int top = edges[std::size_t(b)], rows = edges[std::size_t(b) + 1] - top;
        QImage band(bits + top * stride, pixels.width(), rows, stride, image.format());
        band.setDevicePixelRatio(dpr);
        QPainter painter(&band);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        const QRectF area(spec.rect.left(), spec.rect.top() + top / dpr, spec.rect.width(), rows / dpr);
        painter.translate(-area.topLeft());
        draw(painter, area);
    };
    // The caller is itself often a pool thread, and every pool thread may be
    // drawing a picture of its own: each band goes to whoever takes it.
    runPartsTogether(backgroundPool(), bands, drawBand);
    image.setDevicePixelRatio(dpr);
    return image;
}

void WorkerPicture::start(Spec spec, Draw draw, Kind kind) {
    m_running = spec;
    m_runningKind = kind;
    m_spareTimer.stop();
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    m_watcher.setFuture(runInBackground([spec, draw = std::move(draw), reuse = std::exchange(m_spare, QImage()),
                                         cancelled = m_cancelled]() mutable {
        QImage image = render(spec, draw, 0, std::move(reuse), cancelled.get());
        // Nobody takes it: freed here rather than on the interface thread.
        if (cancelled->load(std::memory_order_relaxed))
            image = QImage();
        return image;
    }));
}

void WorkerPicture::onFinished() {
    if (!m_running)
        return;
    // Taken from the future, so that it holds no second reference.
    QImage image = m_watcher.future().takeResult();
    const Spec done = *m_running;
    m_running.reset();
    const bool shown = !image.isNull();
    if (shown) {
        // The picture replaced is the next drawing's.
        workerPictureFreeLater(std::exchange(m_spare, std::exchange(m_image, std::move(image))));
        m_spec = done;
    }
    if (m_waiting) {
        Waiting next = std::move(*m_waiting);
        m_waiting.reset();
        start(std::move(next.spec), std::move(next.draw), next.kind);
    } else if (!m_spare.isNull()) {
        m_spareTimer.start();
    }
    if (shown)
        Q_EMIT finished();
}

} // namespace velkaris
