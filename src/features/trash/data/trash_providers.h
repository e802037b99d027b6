#pragma once

// The trashed entries, most recently trashed first, and their number for the
// app menu. Neither the home filter nor the show-trashed setting nor
// developer mode applies: trashed private and system entries are listed too.

#include "core/di/stream_provider.h"
#include "core/entry/entry_stream_providers.h"

namespace velkaris {

class TrashedEntries {
public:
    // The rows carrying TRASH, sorted by trash time (the recorded time, else
    // the last update), newest first.
    static EntryList of(const EntryList& rows);
};

inline const StreamProvider<EntryList> trashedEntriesProvider{
    "trashedEntriesProvider", [](Ref& ref) {
        std::function<EntryList(const EntryList&)> pick = [](const EntryList& rows) { return TrashedEntries::of(rows); };
        return mapStream<EntryList, EntryList>(ref.watch(allEntriesProvider), pick);
    }};

// The number of trashed rows; 0 while they load or after a failure. The
// value changes (and tells its listeners) only when the number does, so a
// store emission that leaves the trash alone redraws nothing.
std::shared_ptr<ValueNotifier<int>> makeTrashedEntryCount(std::shared_ptr<AsyncNotifier<EntryList>> trashed);

inline const Provider<ValueNotifier<int>> trashedEntryCountProvider{
    "trashedEntryCountProvider",
    [](Ref& ref) { return makeTrashedEntryCount(ref.watch(trashedEntriesProvider)); }};

} // namespace velkaris
