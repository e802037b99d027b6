/*
 * Builds the text and the subject for sharing an entry. Both unescape the stored markdown and
 * treat a blank title as none. The text joins whichever parts exist, while the subject uses the
 * title or falls back to the first line of the content.
 */
#include "features/capture/domain/entry_share_text.h"

#include "shared/utils/markdown_escapes.h"

#include <QRegularExpression>

namespace velkaris {

QString EntryShareText::build(const QString& content, const QString& source, const QString& sourceLabel,
                              const QStringList& tags, const std::optional<QString>& title) {
    QString text;
    const QString trimmedTitle = title.value_or(QString()).trimmed();
    if (!trimmedTitle.isEmpty())
        text += trimmedTitle + QStringLiteral("\n\n");
    // The receiver reads the text, not the store's markdown escapes.
    text += MarkdownEscapes::unescape(content).trimmed();
    if (!tags.isEmpty())
        text += QStringLiteral("\n\nTags: ") + tags.join(QStringLiteral(", "));
    const QString trimmedSource = source.trimmed();
    if (!trimmedSource.isEmpty())
        text += QStringLiteral("\n\n") + sourceLabel + QStringLiteral(": ") + trimmedSource;
    // Each later part brings its own blank line in front, so with no title and no content the text
    // would start with breaks; "\n\nTags: A" becomes "Tags: A".
    return text.trimmed();
}

QString EntryShareText::fromEntryWithTags(const EntryWithTags& entry, const QString& sourceLabel) {
    return build(entry.entry.content, entry.entry.source, sourceLabel, entry.tags, entry.entry.title);
}

std::optional<QString> EntryShareText::subject(const QString& content, const std::optional<QString>& title) {
    const QString trimmedTitle = title.value_or(QString()).trimmed();
    if (!trimmedTitle.isEmpty())
        return trimmedTitle;
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    // Trimming before the split skips leading blank lines. Unescaping comes before the length
    // check, so escape characters do not count towards the limit.
    const QString first = MarkdownEscapes::unescape(content.trimmed().split(lineBreak).value(0)).trimmed();
    if (first.isEmpty())
        return std::nullopt;
    // The three dots count towards the limit: 81 characters become 77 plus "...", 80 in all, while
    // exactly 80 stay whole.
    if (first.size() > kSubjectLength)
        return first.left(kSubjectLength - 3) + QStringLiteral("...");
    return first;
}

} // namespace velkaris
