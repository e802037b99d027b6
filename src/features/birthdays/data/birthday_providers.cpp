/*
 * Narrows the entry rows to birthday entries, then turns those into one list of dated birthdays.
 * The header's stream providers run the two steps in a chain, and the add action calls the first
 * step too, so the list and the choice of target entry follow the same rule.
 */
#include "features/birthdays/data/birthday_providers.h"

#include "core/refresh/view_refresh_registry.h"
#include "core/tags/tag_utils.h"

#include <algorithm>

namespace velkaris {

bool hasBirthdayTag(const QStringList& tags) {
    return BirthdayViewRules::hasBirthdayTag(tags);
}

EntryList birthdayEntriesOf(const EntryList& rows, bool privateUnlocked) {
    EntryList out;
    for (const auto& row : rows) {
        if (TrashTag::isTrashed(row.tags) || !hasBirthdayTag(row.tags))
            continue;
        if (!privateUnlocked && PrivateTag::isPrivate(row.tags))
            continue;
        out.push_back(row);
    }
    // The sort is stable, so entries created at the same moment keep the order of the rows passed
    // in.
    std::stable_sort(out.begin(), out.end(), [](const EntryWithTags& a, const EntryWithTags& b) {
        return a.entry.createdAt > b.entry.createdAt;
    });
    return out;
}

BirthdayViewList birthdayViewsOf(const EntryList& birthdayEntries, const QDate& today) {
    BirthdayViewList out;
    for (const auto& row : birthdayEntries) {
        auto views =
            BirthdayViewRules::birthdayViewsFromEntry(std::make_shared<const EntryWithTags>(row), today);
        for (auto& view : views)
            out.push_back(std::move(view));
    }
    // Sorted after the loop, because the order runs across entries and one entry can give several
    // birthdays.
    BirthdayViewRules::sortBirthdayViews(out);
    return out;
}

QDate birthdayToday(const Clock& clock) {
    return clock.now().toLocalDateTime().date();
}

namespace {
// A home refresh discards the birthday lists with the home views.
const ViewRefreshRegistry::Discarding kBirthdayEntriesRefresh{RefreshedViews::home, [](ProviderContainer& c) {
    c.invalidate(birthdaysEntriesProvider);
    c.invalidate(birthdayViewsProvider);
}};
} // namespace

} // namespace velkaris
