/*
 * Makes an entry's short preview text, removing Markdown escapes before trimming and measuring, so
 * that 121 remaining units become 120 plus the ellipsis.
 */
#include "core/entry/duplicate_entry_preview.h"

#include "shared/utils/markdown_escapes.h"
#include "shared/utils/unicode_trim.h"

namespace velkaris {

QString DuplicateEntryPreview::previewOf(const QString& content) {
    const QString text = MarkdownEscapes::unescape(content);
    const QStringView trimmed = UnicodeTrim::trimmedView(text);
    if (trimmed.size() <= kPreviewLength)
        return trimmed.toString();
    return trimmed.first(kPreviewLength).toString() + QChar(0x2026);
}

} // namespace velkaris
