#pragma once

// The labelled previews of a plan for the progress dialog and the home
// status label: a local entry's label where this device holds the
// fingerprint, else the short fingerprint. Private entries are labelled with
// the private label only: the previews reach the cancel dialog and the
// background trace in the log, where a title or first line must not show.

#include "core/entry/entries_repository.h"
#include "features/sync/data/sync_library_snapshot.h"
#include "features/sync/domain/sync_plan.h"

#include <QCoreApplication>
#include <QHash>

#include <utility>
#include <vector>

namespace velkaris {

class SyncPlanLabels {
public:
    static constexpr int kMaxLabelLength = 48;

    using Previews = std::pair<std::vector<SyncPlanEntryPreview>, std::vector<SyncPlanEntryPreview>>;

    // (pullEntries, pushEntries), each sorted by the lower-cased label.
    static QCoro::Task<Previews> build(EntriesRepository& entries, SyncPlan plan);
    // The same over a library already read.
    static Previews buildFrom(const SyncLibrarySnapshot& library, const SyncPlan& plan);

    // Fingerprint to label over every display row; a later row with the same
    // fingerprint overwrites.
    static QHash<QString, QString> localFingerprintLabels(const SyncLibrarySnapshot& library);
    // The title, else the first line of the content, else "Entry " and the
    // id; cut at 48 characters with "…". The private label for private entries.
    static QString displayLabel(const EntryWithTags& row);
    // The first 8 characters and "…" for a fingerprint longer than 10.
    static QString fallbackLabel(const QString& fingerprint);
    // The label the entry lists show for a locked private entry.
    static QString privateLabel();
};

} // namespace velkaris
