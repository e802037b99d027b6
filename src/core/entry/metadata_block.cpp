/*
 * Walks the text one line at a time as views and cuts it at the first separator line in either
 * language, so strings are built only for the result.
 */
#include "core/entry/metadata_block.h"

#include "shared/utils/unicode_trim.h"

namespace velkaris {

const QString& MetadataBlock::germanSeparator() {
    static const QString s = QStringLiteral("\u2500\u2500 Metadaten \u2500\u2500");
    return s;
}

const QString& MetadataBlock::englishSeparator() {
    static const QString s = QStringLiteral("\u2500\u2500 Metadata \u2500\u2500");
    return s;
}

MetadataBlock::Parts MetadataBlock::split(const QString& text) {
    // Lines end at a line feed only; a carriage return stays in its line and
    // goes with trimming.
    qsizetype lineStart = 0;
    // The bound includes size() so that empty text and an empty last line pass through too: "ab\n"
    // gives lines at 0 and 3, then lineStart becomes 4 and the loop ends.
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QStringView line =
            UnicodeTrim::trimmedView(QStringView(text).sliced(lineStart, lineEnd - lineStart));
        if (line == germanSeparator() || line == englishSeparator()) {
            const QStringView before = QStringView(text).first(lineStart);
            // A separator on the last line without a line feed has lineEnd == size(), where
            // slicing from lineEnd + 1 would be out of range.
            const QStringView after =
                lineEnd < text.size() ? QStringView(text).sliced(lineEnd + 1) : QStringView();
            return {UnicodeTrim::trimmedView(before).toString(), UnicodeTrim::trimmedView(after).toString()};
        }
        lineStart = lineEnd + 1;
    }
    return {text, QString()};
}

} // namespace velkaris
