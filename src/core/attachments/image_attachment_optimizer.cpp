#include "core/attachments/image_attachment_optimizer.h"

#include "core/attachments/image_metadata.h"
#include "core/attachments/webp_lossless_encoder.h"
#include "shared/utils/background_pool.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QImageReader>
#include <QTransform>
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

// Turns and mirrors stored pixels the way an EXIF orientation asks for, so
// they stand the right way up in a file whose readers ignore the tag (Qt's
// WebP reader does).
QImage uprightFromOrientation(const QImage& stored, int orientation) {
    const auto rotated = [](const QImage& image, qreal degrees) {
        return image.transformed(QTransform().rotate(degrees));
    };
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return rotated(stored, 180);
    case 4:
        return stored.mirrored(false, true);
    case 5:
        return rotated(stored.mirrored(true, false), 270);
    case 6:
        return rotated(stored, 90);
    case 7:
        return rotated(stored.mirrored(true, false), 90);
    case 8:
        return rotated(stored, 270);
    default:
        return stored;
    }
}

bool orientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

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
    // A WebP stored by an earlier version may still carry its camera's
    // orientation beside unturned pixels: it shows sideways until re-encoded.
    if (ImageMetadata::exifOrientation(ImageMetadata::read(bytes).exif) != 1) return false;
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
    // The orientation is applied below from the EXIF block itself, the same
    // way for every container (Qt's readers disagree on which honour it).
    reader.setAutoTransform(false);
    const int orientation = ImageMetadata::exifOrientation(meta.exif);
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
    image = uprightFromOrientation(image, orientation);

    QSize original = stored.isValid() ? stored : image.size();
    if (stored.isValid() && orientationSwapsSides(orientation)) original.transpose();
    const QSize target = ImageAttachmentPolicy::fitLongEdge(original.width(), original.height());
    if (target != image.size()) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    ImageMetadata carried = meta;
    // The pixels now stand upright: a kept orientation would turn them again
    // in every reader that honours it. The rest of the block stays.
    if (orientation != 1) carried.exif = ImageMetadata::withExifOrientation(meta.exif, 1);
    // Formats without a container parser of ours still pass their profile through the decoder.
    if (carried.icc.isEmpty() && image.colorSpace().isValid()) carried.icc = image.colorSpace().iccProfile();
    return encodeChecked(image, carried);
}

QCoro::Task<std::optional<OptimizedImage>> ImageAttachmentOptimizer::optimizeBytes(QByteArray bytes,
                                                                                  Priority priority) const {
    auto work = [bytes = std::move(bytes)] { return optimizeNow(bytes); };
    // Named future: g++ 12 mishandles temporaries inside co_await expressions.
    QFuture<std::optional<OptimizedImage>> future =
        priority == Priority::background ? runInBackground(std::move(work)) : QtConcurrent::run(std::move(work));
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
