/*
 * Decodes a raster picture from bytes or from a file, optionally brought to a given width. Both
 * ways open a device and meet in readFrom, which checks the format found in the content before any
 * pixels are decoded; a device that does not open, a refused format and a failed read give a null
 * image. The async versions run the same functions through QtConcurrent and await the result.
 */
#include "shared/utils/raster_image_decoder.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QImageReader>
#include <QtConcurrent>

namespace velkaris {

namespace raster_image_decoder_detail {

QImage readFrom(QIODevice* device, int width, bool fast) {
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    if (!RasterImageDecoder::isAcceptedFormat(reader.format()))
        return {};
    reader.setAutoTransform(true);
    // Not every format tells its size before decoding; without one the picture is read at full
    // size and scaled further down.
    const QSize size = reader.size();
    if (width > 0 && size.isValid() && size.width() > 0) {
        // The 64-bit product cannot overflow, and the height is at least 1: 4000 x 3 at width 100
        // gives 300 / 4000 = 0, raised to 1.
        const int height = std::max(1, int(qint64(size.height()) * width / size.width()));
        reader.setScaledSize(QSize(width, height));
        if (fast)
            reader.setQuality(25);
    }
    QImage image = reader.read();
    if (!image.isNull() && width > 0 && image.width() != width) {
        // Readers that cannot scale while decoding leave it to us.
        image = image.scaledToWidth(width, fast ? Qt::FastTransformation : Qt::SmoothTransformation);
    }
    return image;
}

} // namespace raster_image_decoder_detail

// Content that QImageReader does not recognise has an empty format name, which matches none of
// these and is refused.
bool RasterImageDecoder::isAcceptedFormat(const QByteArray& format) {
    const QByteArray f = format.toLower();
    return f == "jpeg" || f == "jpg" || f == "png" || f == "gif" || f == "webp";
}

bool RasterImageDecoder::canDecodeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    return isAcceptedFormat(reader.format());
}

QImage RasterImageDecoder::decode(const QByteArray& bytes, int width, bool fast) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return raster_image_decoder_detail::readFrom(&buffer, width, fast);
}

QImage RasterImageDecoder::decodeFile(const QString& path, int width, bool fast) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return raster_image_decoder_detail::readFrom(&file, width, fast);
}

// The bytes are taken by value, since a reference could dangle once the coroutine is suspended.
QCoro::Task<QImage> RasterImageDecoder::decodeAsync(QByteArray bytes, int width, bool fast) {
    // Made before it is awaited: g++ 12 loses the captures of a lambda that is
    // a temporary inside a co_await.
    QFuture<QImage> decoding = QtConcurrent::run([bytes, width, fast] { return decode(bytes, width, fast); });
    co_return co_await decoding;
}

QCoro::Task<QImage> RasterImageDecoder::decodeFileAsync(QString path, int width, bool fast) {
    QFuture<QImage> decoding =
        QtConcurrent::run([path, width, fast] { return decodeFile(path, width, fast); });
    co_return co_await decoding;
}

} // namespace velkaris
