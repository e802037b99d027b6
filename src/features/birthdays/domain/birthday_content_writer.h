#pragma once

// Writing a new birthday into a birthday entry: the one line form every
// added birthday gets, which entry receives it, and the entry's new text.
// The list is only ever read back from entry texts, so the line form and the
// choice of the entry are the whole contract with the reader.

#include "core/entry/entry_with_tags.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace velkaris {

class BirthdayContentWriter {
public:
    // "- Anna \(Mum\), 07.03.1990, Family": name and group trimmed and
    // escaped, the group only when it is not blank.
    static QString formatBirthdayContentLine(const QString& name, const QDate& birthDate,
                                             const std::optional<QString>& category);
    // A backslash before every character markdown would read as markup;
    // "." "-" and "," stay as they are, so the reader's date and comma forms
    // still see them.
    static QString escapeBirthdayMarkdownText(const QString& text);
    // The group trimmed and lower-cased; none when blank.
    static std::optional<QString> normalizedBirthdayCategory(const std::optional<QString>& category);
    // Birthdays of the entry that carry a date.
    static int birthdayCount(const EntryWithTags& entry);

    // The entry a new birthday goes into, as an index into `entries`; none
    // for an empty list. Entries with a line of the same group are preferred;
    // of those, the one with the most dated birthdays, then the oldest, then
    // the smallest id.
    static std::optional<std::size_t> selectBirthdayTargetEntry(const std::vector<EntryWithTags>& entries,
                                                                const std::optional<QString>& category);

    // The entry's dated birthdays as canonical lines, in the order read.
    static QStringList existingBirthdayContentLines(const EntryWithTags& entry);
    // The metadata without its "birthDate=" lines.
    static QString clearBirthDate(const QString& metadata);

    struct ContentAndMetadata {
        QString content;
        QString metadata;
        bool operator==(const ContentAndMetadata&) const = default;
    };
    // The entry's text with the new birthday added. Every line that gave
    // dated birthdays is rewritten in place in the canonical form; headings,
    // notes, names without a date, unreadable lines and an embedded metadata
    // section stay exactly as they were. The new line follows the last
    // birthday line, or ends the body. A birthday that came from the title
    // with a lone date becomes an ordinary line where the date was; one that
    // came from a "birthDate=" metadata line becomes a line at the end of the
    // body, and that metadata line is dropped.
    static ContentAndMetadata birthdayContentAfterAppend(const EntryWithTags& entry, const QString& name,
                                                         const QDate& birthDate,
                                                         const std::optional<QString>& category);
};

} // namespace velkaris
