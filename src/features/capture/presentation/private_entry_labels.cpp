// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "private_entry_labels.h"


namespace velkaris {

namespace {

// "PRIVATE" and its German form "PRIVAT" both mark a private entry.
bool isPrivate(const QStringList& tags) {
    for (const QString& tag : tags) {
        const QString upper = tag.toUpper();
        if (upper == QLatin1String("PRIVATE") || upper == QLatin1String("PRIVAT")) return true;
    }
    return false;
}

} // namespace

QString PrivateEntryLabels::privateEntryText() { return tr("Private entry"); }

QString PrivateEntryLabels::preview(const QString& content, const QStringList& tags,
                                    const std::optional<QString>& title, bool unlocked) {
    if (!unlocked && isPrivate(tags)) return privateEntryText();
    if (title) {
        const QString trimmed = title->trimmed();
        if (!trimmed.isEmpty()) return trimmed;
    }
    // Only the text before the first line feed counts: an empty first line
    // gives the ellipsis even when later lines hold text.
    const QString firstLine = content.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!firstLine.isEmpty()) return firstLine;
    return QStringLiteral("\u2026");
}

} // namespace velkaris
