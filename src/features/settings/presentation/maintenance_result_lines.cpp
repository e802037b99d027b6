// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "maintenance_result_lines.h"

#include "shared/utils/storage_size.h"

namespace velkaris {

// Both counts are listed even when they are zero, so a run over an empty store still shows two
// lines.
QStringList MaintenanceResultLines::of(const EntriesCleanupResult& r) {
    return {tr("Entries scanned: %1").arg(r.entriesScanned), tr("Entries updated: %1").arg(r.entriesUpdated)};
}

// The two leading counts are unconditional, which keeps the list from ever being empty; the
// optional lines follow in a fixed order.
QStringList MaintenanceResultLines::of(const AttachmentCleanupResult& r) {
    QStringList lines{tr("Attachment rows scanned: %1").arg(r.attachmentRowsScanned),
                      tr("Duplicate rows removed: %1").arg(r.duplicateRowsRemoved)};
    if (r.orphanFilesDeleted > 0) lines << tr("Orphan files deleted: %1").arg(r.orphanFilesDeleted);
    if (r.unreferencedFilesDeleted > 0)
        lines << tr("Unreferenced files deleted: %1").arg(r.unreferencedFilesDeleted);
    if (r.bytesReclaimed > 0) lines << tr("Disk space reclaimed: %1").arg(formatStorageSize(r.bytesReclaimed));
    return lines;
}

// With 12 rows that share 10 files the row count gets its own line; with 10 rows and 10 files it
// would repeat the number above and is left out.
QStringList MaintenanceResultLines::of(const ImageMaintenanceResult& r) {
    QStringList lines{tr("Entries scanned: %1").arg(r.entriesScanned),
                      tr("Image files scanned: %1").arg(r.imageFilesScanned)};
    // Only worth saying when some files are shared by several rows.
    if (r.imageFilesScanned < r.imageRows) lines << tr("Attachment rows in database: %1").arg(r.imageRows);
    lines << tr("Image files updated: %1").arg(r.filesUpdated);
    if (r.filesUpdated > 0) {
        // The three sizes go into one arg() call, which fills all places in a single pass, so
        // inserted text is not searched for further place markers.
        lines << tr("Size of updated images: %1 → %2 (%3 saved)")
                     .arg(formatStorageSize(r.bytesBefore), formatStorageSize(r.bytesAfter),
                          formatStorageSize(r.bytesBefore - r.bytesAfter));
    }
    if (r.filesAlreadyOptimal > 0) lines << tr("Already optimal: %1").arg(r.filesAlreadyOptimal);
    if (r.filesFailed > 0) lines << tr("Failed: %1").arg(r.filesFailed);
    return lines;
}

// Unlike the attachment and image results, this one has no optional lines: all four counts appear,
// zeros included.
QStringList MaintenanceResultLines::of(const RevisionCompactionResult& r) {
    return {tr("Revision rows scanned: %1").arg(r.revisionRowsScanned),
            tr("Stale revision copies removed: %1").arg(r.staleCopiesRemoved),
            tr("Orphan revision rows removed: %1").arg(r.orphanRowsRemoved),
            tr("Latest revision copies kept: %1").arg(r.latestCopiesKept)};
}

} // namespace velkaris
