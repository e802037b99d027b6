#include "worker_picture.h"

#include "shared/utils/background_pool.h"

#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

namespace velkaris {

namespace {
// How long a replaced picture is kept for the next drawing.
constexpr int kSpareMs = 3000;

// A picture is handed back to the system on a worker: it takes the
// interface thread several milliseconds.
void workerPictureFreeLater(QImage image) {
    if (!image.isNull())
        runInBackground([image = std::move(image)]() mutable { image = QImage(); });
}
} // namespace

WorkerPicture::WorkerPicture(QObject* parent) : QObject(parent) {
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] { onFinished(); });
    m_spareTimer.setSingleShot(true);
    m_spareTimer.setInterval(kSpareMs);
    connect(&m_spareTimer, &QTimer::timeout, this, [this] { dropSpare(); });
}

// A drawing still running is waited for: it owns what it reads, but draws
// with the application's fonts and pixmaps, which must outlive it.
WorkerPicture::~WorkerPicture() {
    m_waiting.reset();
    if (m_running)
        m_watcher.waitForFinished();
}

bool WorkerPicture::isRequested(const Spec& spec) const {
    return (hasImage() && m_spec == spec) || (m_running && *m_running == spec) ||
           (m_waiting && m_waiting->first == spec);
}

void WorkerPicture::request(const Spec& spec, Draw draw) {
    if (isRequested(spec))
        return;
    if (m_running) {
        m_waiting.emplace(spec, std::move(draw));
        return;
    }
    start(spec, std::move(draw));
}

void WorkerPicture::clear() {
    m_image = QImage();
    m_spec = Spec();
}

void WorkerPicture::dropSpare() {
    workerPictureFreeLater(std::exchange(m_spare, QImage()));
}

QImage WorkerPicture::render(const Spec& spec, const Draw& draw, int bands, QImage reuse) {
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
    // Bands of at least 128 rows, one per core: each covers its own rows of
    // the one image, so the bands draw side by side without sharing pixels.
    if (bands <= 0)
        bands = std::clamp(QThread::idealThreadCount(), 1, 8);
    bands = std::clamp(std::min(bands, pixels.height() / 128), 1, pixels.height());
    std::vector<int> edges;
    for (int b = 0; b <= bands; ++b)
        edges.push_back(int(std::lround(double(pixels.height()) * b / bands)));
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto drawBand = [&](int b) {
        lowerThreadPriority();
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
    if (bands == 1) {
        drawBand(0);
    } else {
        std::vector<int> order(static_cast<std::size_t>(bands));
        std::iota(order.begin(), order.end(), 0);
        QtConcurrent::blockingMap(backgroundPool(), order, drawBand);
    }
    image.setDevicePixelRatio(dpr);
    return image;
}

void WorkerPicture::start(Spec spec, Draw draw) {
    m_running = spec;
    m_spareTimer.stop();
    m_watcher.setFuture(
        runInBackground([spec, draw = std::move(draw), reuse = std::exchange(m_spare, QImage())]() mutable {
            return render(spec, draw, 0, std::move(reuse));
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
        auto [spec, draw] = std::move(*m_waiting);
        m_waiting.reset();
        start(std::move(spec), std::move(draw));
    } else if (!m_spare.isNull()) {
        m_spareTimer.start();
    }
    if (shown)
        Q_EMIT finished();
}

} // namespace velkaris
