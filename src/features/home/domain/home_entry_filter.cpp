#include "features/home/domain/home_entry_filter.h"

#include "core/tags/tag_utils.h"
#include "shared/utils/instant.h"

#include <algorithm>

namespace velkaris {

namespace home_entry_filter_detail {

// The conditions of an active filter, worked out once per filtering.
struct Conditions {
    std::optional<Instant> from;
    std::optional<Instant> before; // the midnight after the `to` day
    const QSet<QString>* tags = nullptr;
    QString query; // trimmed and lower-cased; empty for none
};

bool anyTagIn(const QStringList& tags, const QSet<QString>& wanted) {
    for (const QString& tag : tags) {
        if (wanted.contains(tag)) return true;
    }
    return false;
}

bool matches(const EntryWithTags& row, const Conditions& c, HomeFilterTextCache* cache) {
    const Instant created = row.entry.createdAt;
    if (c.from && created < *c.from) return false;
    if (c.before && !(created < *c.before)) return false;
    if (c.tags && !c.tags->isEmpty() && !anyTagIn(row.tags, *c.tags)) return false;
    if (c.query.isEmpty()) return true;
    // Lower-cased as a whole (full Unicode rules) and untrimmed; the first
    // text that holds the query decides.
    if (cache) {
        const auto& t = cache->textsOf(row);
        return t.title.contains(c.query) || t.content.contains(c.query) || t.source.contains(c.query) ||
               t.tags.contains(c.query);
    }
    const auto t = HomeFilterTextCache::lowered(row);
    return t.title.contains(c.query) || t.content.contains(c.query) || t.source.contains(c.query) ||
           t.tags.contains(c.query);
}

} // namespace home_entry_filter_detail

QDateTime HomeEntryFilter::startOfNextDay(const QDateTime& day) {
    return day.toLocalTime().date().addDays(1).startOfDay();
}

std::vector<EntryWithTags> HomeEntryFilter::apply(const std::vector<EntryWithTags>& rows,
                                                  const HomeSearchFilter& filter, Gates gates,
                                                  HomeFilterTextCache* texts) {
    std::vector<EntryWithTags> out;
    applyInto(rows, filter, gates, texts, out);
    return out;
}

bool HomeEntryFilter::gatesKeepEvery(const std::vector<EntryWithTags>& rows, Gates gates) {
    if (gates.showTrashed && gates.developerMode) return true;
    return std::none_of(rows.begin(), rows.end(), [gates](const EntryWithTags& row) {
        return (!gates.showTrashed && TrashTag::isTrashed(row.tags)) ||
               (!gates.developerMode && SystemTags::isSystemEntry(row.tags));
    });
}

void HomeEntryFilter::applyInto(const std::vector<EntryWithTags>& rows, const HomeSearchFilter& filter, Gates gates,
                                HomeFilterTextCache* texts, std::vector<EntryWithTags>& out) {
    out.clear();
    // Room for a few more rows than now, so that a collection that grows by
    // one row still fits a kept list's storage.
    if (out.capacity() < rows.size()) out.reserve(rows.size() + rows.size() / 8 + 64);
    const bool active = filter.isActive();
    home_entry_filter_detail::Conditions c;
    if (filter.from) c.from = Instant::fromDateTime(*filter.from);
    if (filter.to) c.before = Instant::fromDateTime(startOfNextDay(*filter.to));
    c.tags = &filter.tags;
    if (filter.query) c.query = filter.query->trimmed().toLower();
    for (const auto& row : rows) {
        if (!gates.showTrashed && TrashTag::isTrashed(row.tags)) continue;
        if (!gates.developerMode && SystemTags::isSystemEntry(row.tags)) continue;
        if (active && !home_entry_filter_detail::matches(row, c, texts)) continue;
        out.push_back(row);
    }
    if (texts && !c.query.isEmpty()) texts->trim(qsizetype(rows.size()));
}

} // namespace velkaris
