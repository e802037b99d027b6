#include "features/home/domain/home_entry_filter.h"

#include "core/tags/tag_utils.h"
#include "shared/utils/instant.h"

namespace velkaris {

namespace home_entry_filter_detail {

bool containsLowered(const QString& text, const QString& loweredQuery) {
    // Lower-cased as a whole (full Unicode rules), untrimmed, as the user sees it.
    return text.toLower().contains(loweredQuery);
}

} // namespace home_entry_filter_detail

QDateTime HomeEntryFilter::startOfNextDay(const QDateTime& day) {
    return day.toLocalTime().date().addDays(1).startOfDay();
}

bool HomeEntryFilter::matches(const EntryWithTags& row, const HomeSearchFilter& filter, const QString& loweredQuery) {
    const Instant created = row.entry.createdAt;
    if (filter.from && created < Instant::fromDateTime(*filter.from)) return false;
    if (filter.to && !(created < Instant::fromDateTime(startOfNextDay(*filter.to)))) return false;
    if (!filter.tags.isEmpty()) {
        bool any = false;
        for (const QString& tag : row.tags) {
            if (filter.tags.contains(tag)) {
                any = true;
                break;
            }
        }
        if (!any) return false;
    }
    if (!loweredQuery.isEmpty()) {
        using home_entry_filter_detail::containsLowered;
        return containsLowered(row.entry.title.value_or(QString()), loweredQuery) ||
               containsLowered(row.entry.content, loweredQuery) || containsLowered(row.entry.source, loweredQuery) ||
               containsLowered(row.tags.join(QLatin1Char(' ')), loweredQuery);
    }
    return true;
}

std::vector<EntryWithTags> HomeEntryFilter::apply(const std::vector<EntryWithTags>& rows,
                                                  const HomeSearchFilter& filter, Gates gates) {
    std::vector<EntryWithTags> out;
    out.reserve(rows.size());
    const bool active = filter.isActive();
    const QString lowered = filter.query ? filter.query->trimmed().toLower() : QString();
    for (const auto& row : rows) {
        if (!gates.showTrashed && TrashTag::isTrashed(row.tags)) continue;
        if (!gates.developerMode && SystemTags::isSystemEntry(row.tags)) continue;
        if (active && !matches(row, filter, lowered)) continue;
        out.push_back(row);
    }
    return out;
}

} // namespace velkaris
