#pragma once

// What looks wrong in a backup's rows, counted: revisions whose parent is not
// in the file, attachments of entries that are not in it, uuids shared by
// several entries and entries without a uuid.

namespace velkaris {

struct BackupIntegrityReport {
    int orphanRevisions = 0;
    int orphanAttachments = 0;
    // Distinct non-empty uuids carried by more than one entry.
    int duplicateUuids = 0;
    int missingUuids = 0;

    // Entries without a uuid alone are no warning: older versions wrote none,
    // and an import gives them one.
    bool hasWarnings() const { return orphanRevisions > 0 || orphanAttachments > 0 || duplicateUuids > 0; }

    bool operator==(const BackupIntegrityReport&) const = default;
};

} // namespace velkaris
