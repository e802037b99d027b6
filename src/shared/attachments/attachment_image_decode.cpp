/*
 * Turns a tile or viewer size into a pixel width, then has QImageReader scale the picture to that
 * width while reading it.
 */
#include "shared/attachments/attachment_image_decode.h"

#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace velkaris {

int AttachmentImageDecode::thumbnailCacheWidth(qreal devicePixelRatio) {
    return std::clamp(static_cast<int>(std::ceil(devicePixelRatio * kTileSize)), 64, 512);
}

int AttachmentImageDecode::viewerCacheWidth(qreal devicePixelRatio, double availableWidth) {
    return std::clamp(static_cast<int>(std::ceil(availableWidth * devicePixelRatio * 2)), 256, 1200);
}

QImage AttachmentImageDecode::decodeAtWidth(const QString& path, int width, QString* error) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > width && width > 0) {
        // The height follows the width's ratio: 4000 x 3000 at width 1200 gives 1200 x 900. The
        // lower bound of 1 keeps a very flat picture, such as 4000 x 1, from rounding to height 0.
        reader.setScaledSize(QSize(width, std::max(1, int(std::lround(double(size.height()) * width / size.width())))));
    }
    QImage image = reader.read();
    if (image.isNull() && error != nullptr) *error = reader.errorString();
    return image;
}

} // namespace velkaris
