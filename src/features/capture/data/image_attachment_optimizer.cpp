#include "features/capture/data/image_attachment_optimizer.h"

#include "features/capture/data/image_metadata.h"
#include "features/capture/data/webp_lossless_encoder.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <webp/decode.h>

namespace velkaris {

namespace {

std::optional<OptimizedImage> encodeChecked(const QImage& image, const ImageMetadata& meta) {
    OptimizedImage out;
    out.bytes = WebPLosslessEncoder::encode(image, meta.exif, meta.icc);
    if (out.bytes.isEmpty()) return std::nullopt;
    if (!WebPGetInfo(reinterpret_cast<const uint8_t*>(out.bytes.constData()), size_t(out.bytes.size()), &out.width,
                     &out.height)) {
        return std::nullopt;
    }
    if (out.width > ImageAttachmentPolicy::kLongEdgeLimit || out.height > ImageAttachmentPolicy::kLongEdgeLimit) {
        return std::nullopt;
    }
    return out;
}

} // namespace

std::optional<QSize> ImageAttachmentOptimizer::readDimensions(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return std::nullopt;
    const QSize size = reader.size();
    if (size.isValid()) return size;
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image.size();
}

bool ImageAttachmentOptimizer::isAlreadyOptimal(const QByteArray& bytes, const QString& mimeType) {
    if (!ImageAttachmentPolicy::isStoredFormatMime(mimeType)) return false;
    const QImage image = QImage::fromData(bytes);
    return !image.isNull() && image.width() <= ImageAttachmentPolicy::kLongEdgeLimit &&
           image.height() <= ImageAttachmentPolicy::kLongEdgeLimit;
}

bool ImageAttachmentOptimizer::isAnimated(const QByteArray& bytes) {
    if (ImageMetadata::read(bytes).animated) return true;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.supportsAnimation() && reader.imageCount() > 1;
}

std::optional<OptimizedImage> ImageAttachmentOptimizer::optimizeNow(const QByteArray& bytes) {
    if (!readDimensions(bytes)) return std::nullopt;
    const ImageMetadata meta = ImageMetadata::read(bytes);
    if (meta.animated) return std::nullopt;

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The pixels stay as the camera stored them; the EXIF orientation travels
    // along in the metadata, so turning them here would turn them twice.
    reader.setAutoTransform(false);
    if (reader.supportsAnimation() && reader.imageCount() > 1) return std::nullopt;
    const QSize stored = reader.size();
    if (stored.isValid() && reader.format() == "jpeg") {
        // JPEG decodes at a fraction of its size almost for free (the decoder
        // skips detail it would throw away). Stopping at twice the target keeps
        // the final reduction below ours, so the result stays as smooth as a
        // full decode, at a third of the cost for a camera picture.
        const QSize goal = ImageAttachmentPolicy::fitLongEdge(stored.width(), stored.height());
        if (stored.width() > 2 * goal.width() && stored.height() > 2 * goal.height()) reader.setScaledSize(goal * 2);
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;

    const QSize original = stored.isValid() ? stored : image.size();
    const QSize target = ImageAttachmentPolicy::fitLongEdge(original.width(), original.height());
    if (target != image.size()) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    ImageMetadata carried = meta;
    // Formats without a container parser of ours still pass their profile through the decoder.
    if (carried.icc.isEmpty() && image.colorSpace().isValid()) carried.icc = image.colorSpace().iccProfile();
    return encodeChecked(image, carried);
}

QCoro::Task<std::optional<OptimizedImage>> ImageAttachmentOptimizer::optimizeBytes(QByteArray bytes) const {
    // Named future: g++ 12 mishandles temporaries inside co_await expressions.
    QFuture<std::optional<OptimizedImage>> future =
        QtConcurrent::run([bytes = std::move(bytes)] { return optimizeNow(bytes); });
    std::optional<OptimizedImage> result = co_await future;
    co_return result;
}

QCoro::Task<std::optional<OptimizedImage>> ImageAttachmentOptimizer::optimizeFile(QString path) const {
    QFuture<std::optional<OptimizedImage>> future = QtConcurrent::run([path = std::move(path)]() -> std::optional<OptimizedImage> {
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) return std::nullopt;
        return optimizeNow(bytes);
    });
    std::optional<OptimizedImage> result = co_await future;
    co_return result;
}

} // namespace velkaris
