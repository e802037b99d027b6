#pragma once

// One read of the local library for a plan or an index: every display row,
// every attachment row by entry id, each row's fingerprint and the catalog
// built from them. The catalog, the size estimate and the plan's labels all
// come from the same snapshot, so one plan reads the library once.

#include "core/entry/entries_repository.h"
#include "features/sync/domain/entry_catalog.h"

#include <QHash>

#include <memory>

namespace velkaris {

struct SyncLibrarySnapshot {
    EntryList rows;
    AttachmentsByEntryId attachments;
    QHash<std::int64_t, QString> fingerprintsById;
    EntryCatalog catalog;

    // Reads the rows, then fingerprints them and builds the catalog on a worker.
    static QCoro::Task<std::shared_ptr<const SyncLibrarySnapshot>> read(EntriesRepository& entries);
};

} // namespace velkaris
