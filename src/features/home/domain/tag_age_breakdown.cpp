/*
 * Reads the age counts of a breakdown and turns its entries into labelled references for lists.
 */
#include "features/home/domain/tag_age_breakdown.h"

namespace velkaris {

int TagAgeBreakdown::count(TagAgeBucket bucket) const {
    switch (bucket) {
    case TagAgeBucket::rest:
        return restCount;
    case TagAgeBucket::month:
        return monthCount;
    case TagAgeBucket::week:
        return weekCount;
    case TagAgeBucket::today:
        return todayCount;
    }
    // Reached only by a value outside the enumeration.
    return 0;
}

QString TagAgeBreakdown::entryLabel(const EntryWithTags& entry) {
    const QString title = entry.entry.title.value_or(QString()).trimmed();
    const QString text = title.isEmpty() ? entry.entry.content.trimmed() : title;
    // A text of 81 characters becomes 80 plus the ellipsis; one of exactly 80 stays whole. If
    // title and content are both blank, the label is empty.
    return text.size() > 80 ? text.left(80) + QStringLiteral("…") : text;
}

std::vector<TagEntryRef>
TagAgeBreakdown::toEntryRefs(const std::function<QString(const EntryWithTags&)>& label) const {
    std::vector<TagEntryRef> refs;
    refs.reserve(size_t(entries.size()));
    for (const EntryWithTags& e : entries)
        refs.push_back({e.entry.id, label ? label(e) : entryLabel(e)});
    return refs;
}

} // namespace velkaris
