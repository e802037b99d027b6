#pragma once

// A named search kept for reuse: a query, tags and a range of days, exactly
// as the search screen held them when it was saved.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velkaris {

struct SavedSearch {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> query;
    QStringList tagNames;
    // Local midnight of the first and of the last day.
    std::optional<QDateTime> fromDate;
    std::optional<QDateTime> toDate;

    bool operator==(const SavedSearch&) const = default;
};

} // namespace velkaris
