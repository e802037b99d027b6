#include "core/entry/duplicate_entry_preview.h"

#include "shared/utils/unicode_trim.h"

namespace velkaris {

QString DuplicateEntryPreview::previewOf(const QString& content) {
    const QStringView trimmed = UnicodeTrim::trimmedView(content);
    if (trimmed.size() <= kPreviewLength)
        return trimmed.toString();
    return trimmed.first(kPreviewLength).toString() + QChar(0x2026);
}

} // namespace velkaris
