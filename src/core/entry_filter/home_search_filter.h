#pragma once

// The one active filter of the home views: a search text, tags (any of them)
// and a range of whole days. It lives in memory only; every start of the
// application begins unfiltered.

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

namespace velkaris {

struct HomeSearchFilter {
    // Trimmed by the search screen; absent when nothing was typed.
    std::optional<QString> query;
    // Normalised (upper-case) tag names; empty means no tag condition.
    QSet<QString> tags;
    // Local midnight that begins the first day of the range.
    std::optional<QDateTime> from;
    // Local midnight that begins the last day of the range.
    std::optional<QDateTime> to;

    // A query made of blanks alone does not count.
    bool isActive() const;

    // The filter that filters nothing: the initial state and the reset value.
    static const HomeSearchFilter& empty();

    bool operator==(const HomeSearchFilter&) const = default;
};

} // namespace velkaris
