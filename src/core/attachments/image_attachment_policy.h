#pragma once

// The size rule and naming of stored pictures: every optimised picture fits in
// a square of `kLongEdgeLimit` pixels and is stored as a WebP file.

#include <QSize>
#include <QString>

namespace velkaris {

class ImageAttachmentPolicy {
public:
    // Longest edge, in pixels, of a stored picture (width and height alike).
    static constexpr int kLongEdgeLimit = 1200;

    // The size a picture of `width` x `height` is reduced to. Pictures within
    // the limit, and degenerate sizes, stay as they are.
    static QSize fitLongEdge(int width, int height);
    // True exactly for the MIME type of the stored format.
    static bool isStoredFormatMime(const QString& mimeType);
    // "holiday.jpeg" -> "holiday.webp"; a leading point does not start an extension.
    static QString webpDisplayFileName(const QString& fileName);
};

} // namespace velkaris
