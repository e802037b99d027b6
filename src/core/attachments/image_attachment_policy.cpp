/*
 * Caps picture dimensions at the long-edge limit with the proportions kept to the nearest pixel,
 * and derives the stored type's check and display name.
 */
#include "core/attachments/image_attachment_policy.h"

#include "core/entry/attachment_dedupe.h"

#include <algorithm>
#include <cmath>

namespace velkaris {

namespace {

// Rounds half away from zero and keeps the short edge between one pixel and the limit.
int scaledShortEdge(int shortEdge, int longEdge) {
    const double exact = static_cast<double>(shortEdge) * ImageAttachmentPolicy::kLongEdgeLimit / longEdge;
    // The lower clamp keeps extreme strips drawable: 10000 x 2 gives 0.24, which rounds to 0 and
    // becomes 1.
    return std::clamp(static_cast<int>(std::round(exact)), 1, ImageAttachmentPolicy::kLongEdgeLimit);
}

} // namespace

QSize ImageAttachmentPolicy::fitLongEdge(int width, int height) {
    if (width < 1 || height < 1 || (width <= kLongEdgeLimit && height <= kLongEdgeLimit)) return {width, height};
    if (height > width) return {scaledShortEdge(width, height), kLongEdgeLimit};
    // Square pictures land here too; 4000 x 3000 gives 3000 * 1200 / 4000 = 900, so 1200 x 900.
    return {kLongEdgeLimit, scaledShortEdge(height, width)};
}

bool ImageAttachmentPolicy::isStoredFormatMime(const QString& mimeType) {
    return mimeType == QLatin1String("image/webp");
}

QString ImageAttachmentPolicy::webpDisplayFileName(const QString& fileName) {
    return AttachmentDedupe::stripLastExtension(fileName) + QStringLiteral(".webp");
}

} // namespace velkaris
