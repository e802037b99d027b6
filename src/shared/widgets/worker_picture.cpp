#include "worker_picture.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace velkaris {

WorkerPicture::WorkerPicture(QObject* parent) : QObject(parent) {
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] { onFinished(); });
}

// A drawing still running finishes on its worker; it owns what it reads and
// its picture is dropped.
WorkerPicture::~WorkerPicture() = default;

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

QImage WorkerPicture::render(const Spec& spec, const Draw& draw) {
    const QSize pixels(int(std::ceil(spec.rect.width() * spec.devicePixelRatio)),
                       int(std::ceil(spec.rect.height() * spec.devicePixelRatio)));
    if (pixels.isEmpty())
        return {};
    // Opaque: drawn to the screen as a plain copy, without blending.
    QImage image(pixels, QImage::Format_RGB32);
    image.setDevicePixelRatio(spec.devicePixelRatio);
    image.fill(spec.fill);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.translate(-spec.rect.topLeft());
    draw(painter);
    return image;
}

void WorkerPicture::start(Spec spec, Draw draw) {
    m_running = spec;
    m_watcher.setFuture(QtConcurrent::run(
        [spec, draw = std::move(draw)] { return render(spec, draw); }));
}

void WorkerPicture::onFinished() {
    if (!m_running)
        return;
    QImage image = m_watcher.result();
    const Spec done = *m_running;
    m_running.reset();
    if (m_waiting) {
        auto [spec, draw] = std::move(*m_waiting);
        m_waiting.reset();
        start(std::move(spec), std::move(draw));
    }
    if (image.isNull())
        return;
    m_image = std::move(image);
    m_spec = done;
    Q_EMIT finished();
}

} // namespace velkaris
