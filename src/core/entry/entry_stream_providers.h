#pragma once

// The watched entry lists that screens share. Each provider holds one watched
// query for the whole container, so every screen that lists entries reads the
// same result instead of re-running the join per screen. A new store (after
// an erase or a restore) gives new queries.

#include "core/di/provider_container.h"
#include "core/entry/entries_repository.h"

namespace velkaris {

// Every display row, newest first; re-emits after each burst of writes to the
// entries, their tag links or the tags.
inline const Provider<WatchedQuery<EntryList>> allEntriesProvider{
    "allEntriesProvider",
    [](Ref& ref) { return ref.watch(entriesRepositoryProvider)->watchAllEntriesWithTags(); }};

// The same rows under the name the recent-entries views read: the very
// query of `allEntriesProvider`, so a write is read once, not twice. Asked
// again (an invalidation of this provider) it runs the shared query again.
inline const Provider<WatchedQuery<EntryList>> recentEntriesProvider{
    "recentEntriesProvider", [](Ref& ref) {
        std::shared_ptr<WatchedQuery<EntryList>> all = ref.watch(allEntriesProvider);
        if (ref.isRefresh()) all->refresh();
        return all;
    }};

} // namespace velkaris
