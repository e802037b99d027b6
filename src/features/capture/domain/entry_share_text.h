#pragma once

// The plain text an entry is shared out as, and the subject it goes under.

#include "core/entry/entry_with_tags.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velkaris {

class EntryShareText {
public:
    // A subject taken from the content's first line is at most this long.
    static constexpr int kSubjectLength = 80;

    // Title, an empty line, the content, then "Tags: A, B" and
    // "<label>: <source>" each after an empty line when present; trimmed.
    static QString build(const QString& content, const QString& source, const QString& sourceLabel,
                         const QStringList& tags, const std::optional<QString>& title);
    static QString fromEntryWithTags(const EntryWithTags& entry, const QString& sourceLabel);
    // The trimmed title whatever its length, else the content's first line
    // (77 characters and "..." when longer than 80), else none.
    static std::optional<QString> subject(const QString& content, const std::optional<QString>& title);
};

} // namespace velkaris
