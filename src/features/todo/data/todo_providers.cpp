#include "features/todo/data/todo_providers.h"

#include "core/refresh/view_refresh_registry.h"
#include "core/tags/tag_utils.h"
#include "features/todo/data/todo_preference_read.h"

#include <algorithm>

namespace velkaris {

void noteMistypedTodoListSwitch(const PreferenceStore& prefs) {
    const QString key = QString::fromLatin1(TodoListEnabledNotifier::kKey);
    todo_prefs::readLenient(key, [&] { return prefs.getBool(key); });
}

EntryList todoEntriesOf(const EntryList& rows) {
    EntryList out;
    for (const auto& row : rows) {
        if (TrashTag::isTrashed(row.tags))
            continue;
        // Stored tag names are already upper-cased; only the exact name counts.
        const bool todo = std::any_of(row.tags.begin(), row.tags.end(),
                                      [](const QString& t) { return t == QLatin1String("TODO"); });
        if (todo)
            out.push_back(row);
    }
    std::stable_sort(out.begin(), out.end(), [](const EntryWithTags& a, const EntryWithTags& b) {
        return a.entry.createdAt > b.entry.createdAt;
    });
    return out;
}

namespace {
// A home refresh discards the to-do list with the home views.
const ViewRefreshRegistry::Discarding kTodoEntriesRefresh{
    RefreshedViews::home, [](ProviderContainer& c) { c.invalidate(todoEntriesProvider); }};
} // namespace

} // namespace velkaris
