/*
 * Picks the trashed rows out of an entry list and keeps a live count of them, worked out at
 * creation and whenever the source signals a change.
 */
#include "features/trash/data/trash_providers.h"

#include "core/tags/tag_utils.h"

#include <algorithm>

namespace velkaris {

EntryList TrashedEntries::of(const EntryList& rows) {
    std::vector<std::pair<Instant, const EntryWithTags*>> trashed;
    for (const EntryWithTags& row : rows) {
        if (!TrashTag::isTrashed(row.tags)) continue;
        trashed.emplace_back(TrashTag::effectiveTrashedAt(row.entry.metadata, row.entry.updatedAt), &row);
    }
    // Stable, so rows with equal trash times keep their incoming order.
    std::stable_sort(trashed.begin(), trashed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    EntryList out;
    out.reserve(trashed.size());
    for (const auto& t : trashed) out.push_back(*t.second);
    return out;
}

std::shared_ptr<ValueNotifier<int>> makeTrashedEntryCount(std::shared_ptr<AsyncNotifier<EntryList>> trashed) {
    auto countOf = [](const AsyncNotifier<EntryList>& source) {
        const AsyncValue<EntryList>& s = source.state();
        if (s.hasError() || !s.hasValue()) return 0;
        return static_cast<int>(s.value()->size());
    };
    auto count = std::make_shared<ValueNotifier<int>>(countOf(*trashed));
    // A raw pointer is enough, as the connection ends with its context object, the count. The
    // source is held weakly, because a shared pointer inside its own connection would keep it
    // alive.
    ValueNotifier<int>* target = count.get();
    std::weak_ptr<AsyncNotifier<EntryList>> weak = trashed;
    QObject::connect(trashed.get(), &NotifierBase::changed, target, [target, weak, countOf] {
        if (auto s = weak.lock()) target->setState(countOf(*s));
    });
    return count;
}

} // namespace velkaris
