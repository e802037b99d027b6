#pragma once

// What the attachment clean-up did. The entry store fills the first three
// counts (its duplicate-row clean-up); the attachment maintenance adds the two
// counts of its sweep over files that no row names.

#include <QtGlobal>

namespace velkaris {

struct AttachmentCleanupResult {
    int attachmentRowsScanned = 0;
    int duplicateRowsRemoved = 0;
    // Files of removed duplicate rows that no remaining row used any more.
    int orphanFilesDeleted = 0;
    int unreferencedFilesDeleted = 0;
    qint64 bytesReclaimed = 0;

    bool operator==(const AttachmentCleanupResult&) const = default;
};

// The cross-revision step of the duplicate clean-up.
struct CrossRevisionAttachmentCleanup {
    int deleted = 0;
    int orphanFilesDeleted = 0;

    bool operator==(const CrossRevisionAttachmentCleanup&) const = default;
};

} // namespace velkaris
