#pragma once

// One read of the local library for a plan or an index: every display row,
// every attachment row by entry id, each row's fingerprint and the catalog
// built from them. The catalog, the size estimate and the plan's labels all
// come from the same snapshot, so one plan reads the library once.

#include "core/entry/entries_repository.h"
#include "core/entry/entry_display_rows_reader.h"
#include "core/entry/entry_fingerprint_memo.h"
#include "features/sync/domain/entry_catalog.h"

#include <QHash>

#include <memory>

namespace velkaris {

// What the reads of one run keep between them: the display rows, re-read
// only where the change journal names them, and the rows' fingerprints.
struct SyncLibraryKeep {
    std::shared_ptr<EntryDisplayRowsReader> rows = std::make_shared<EntryDisplayRowsReader>();
    std::shared_ptr<EntryFingerprintMemo> fingerprints = std::make_shared<EntryFingerprintMemo>();
};

struct SyncLibrarySnapshot {
    EntryList rows;
    AttachmentsByEntryId attachments;
    QHash<std::int64_t, QString> fingerprintsById;
    EntryCatalog catalog;

    // Reads the rows, then fingerprints them and builds the catalog on a
    // worker; what `keep` holds spares what did not change since its last read.
    static QCoro::Task<std::shared_ptr<const SyncLibrarySnapshot>>
    read(EntriesRepository& entries, std::shared_ptr<SyncLibraryKeep> keep = nullptr);
};

} // namespace velkaris
