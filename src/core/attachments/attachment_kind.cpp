/*
 * Tests the stored kind first and looks at the MIME type only when that fails.
 */
#include "core/attachments/attachment_kind.h"

namespace velkaris {

bool isImageAttachmentKind(const QString& kind, const QString& mimeType) {
    if (kind == QLatin1String("image")) return true;
    return mimeType.startsWith(QLatin1String("image/")) && mimeType != QLatin1String("image/svg+xml");
}

} // namespace velkaris
