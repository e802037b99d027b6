#pragma once

// How large attachment pictures are decoded: no bigger than the screen shows
// them, so a list of tiles never holds full-size pictures in memory.

#include <QImage>
#include <QString>

namespace velkaris {

class AttachmentImageDecode {
public:
    // Edge of an attachment tile, in points.
    static constexpr int kTileSize = 104;

    // ceil(ratio x tile edge), clamped to 64 .. 512 pixels.
    static int thumbnailCacheWidth(qreal devicePixelRatio);
    // ceil(available width x ratio x 2), clamped to 256 .. 1200 pixels; the
    // factor 2 leaves room for zooming in before the picture turns soft.
    static int viewerCacheWidth(qreal devicePixelRatio, double availableWidth);

    // Decodes `path` at most `width` pixels wide (never enlarged). A null
    // image means failure; `error` then holds the decoder's message.
    static QImage decodeAtWidth(const QString& path, int width, QString* error = nullptr);
};

} // namespace velkaris
