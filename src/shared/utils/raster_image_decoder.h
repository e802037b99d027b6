#pragma once

// Decodes pictures that came from outside (the web, a file a link points at)
// as the four raster formats only: JPEG, PNG, GIF and WebP. Anything else,
// SVG in particular, is refused rather than handed to a richer decoder.

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>

namespace velkaris {

class RasterImageDecoder {
public:
    static bool isAcceptedFormat(const QByteArray& format);
    // Whether the file holds one of those formats, read from its first bytes
    // (its name and any stated type aside).
    static bool canDecodeFile(const QString& path);
    // The picture at `width` pixels wide (its height in proportion; 0 keeps its
    // own size), or a null image. `fast` trades filter quality for speed.
    static QImage decode(const QByteArray& bytes, int width, bool fast = false);
    static QImage decodeFile(const QString& path, int width, bool fast = false);
    // The same on a worker thread.
    static QCoro::Task<QImage> decodeAsync(QByteArray bytes, int width, bool fast = false);
    static QCoro::Task<QImage> decodeFileAsync(QString path, int width, bool fast = false);
};

} // namespace velkaris
