#pragma once

// The figures of the entry list's statistics bar: which entries have
// attachments and how much room the collection takes on disk. Sizes are
// asked of the file system anew on every computation, off the interface
// thread.

#include "core/di/future_provider.h"
#include "core/di/stream_provider.h"
#include "core/entry/entries_repository.h"
#include "core/files/app_directories.h"

#include <QSet>

namespace velkaris {

using EntryIdSet = QSet<std::int64_t>;

inline const StreamProvider<EntryIdSet> entryIdsWithAttachmentsProvider{
    "entryIdsWithAttachmentsProvider",
    [](Ref& ref) { return streamOf<EntryIdSet>(ref.watch(entriesRepositoryProvider)->watchEntryIdsWithAttachments()); }};

namespace home_storage_detail {
QCoro::Task<qint64> databaseSize(AppDirectories directories);
QCoro::Task<qint64> totalSize(AppDirectories directories);
} // namespace home_storage_detail

// The database file alone.
inline const FutureProvider<qint64> databaseFileSizeProvider{
    "databaseFileSizeProvider",
    [](Ref& ref) { return home_storage_detail::databaseSize(*ref.watch(appDirectoriesProvider)); }};

// The database file plus every regular file under the attachments folder;
// computed again whenever the set of entries with attachments changes.
inline const FutureProvider<qint64> totalStorageSizeProvider{
    "totalStorageSizeProvider", [](Ref& ref) {
        ref.watchState(entryIdsWithAttachmentsProvider);
        return home_storage_detail::totalSize(*ref.watch(appDirectoriesProvider));
    }};

} // namespace velkaris
