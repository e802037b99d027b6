// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "private_entry_labels.h"

#include "core/tags/tag_utils.h"
#include "shared/utils/markdown_escapes.h"


namespace velkaris {

QString PrivateEntryLabels::privateEntryText() { return tr("Private entry"); }

bool PrivateEntryLabels::isLocked(const QStringList& tags, bool unlocked) {
    return !unlocked && PrivateTag::isPrivate(tags);
}

QStringList PrivateEntryLabels::shownTags(const QStringList& tags, bool unlocked) {
    return isLocked(tags, unlocked) ? privateTagsOf(tags) : tags;
}

QStringList PrivateEntryLabels::privateTagsOf(const QStringList& tags) {
    QStringList out;
    for (const QString& t : tags) {
        if (PrivateTag::isPrivate(QStringList{t})) out << t;
    }
    return out;
}

QString PrivateEntryLabels::preview(const QString& content, const QStringList& tags,
                                    const std::optional<QString>& title, bool unlocked) {
    if (isLocked(tags, unlocked)) return privateEntryText();
    if (title) {
        const QString trimmed = title->trimmed();
        if (!trimmed.isEmpty()) return trimmed;
    }
    // Only the text before the first line feed counts: an empty first line
    // gives the ellipsis even when later lines hold text.
    const QString firstLine = MarkdownEscapes::unescape(content.section(QLatin1Char('\n'), 0, 0)).trimmed();
    if (!firstLine.isEmpty()) return firstLine;
    return QStringLiteral("\u2026");
}

} // namespace velkaris
