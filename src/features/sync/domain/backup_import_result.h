#pragma once

// What one merge did. Every incoming entry counts once, in `imported` (inserted
// or used to update a local entry) or in `duplicates` (mapped onto a local
// entry it left alone).

namespace velkaris {

struct BackupImportResult {
    int imported = 0;
    int duplicates = 0;
    int attachmentsImported = 0;
    int proofsImported = 0;
    int revisionsCompacted = 0;

    // A file with nothing to merge.
    static constexpr BackupImportResult empty() { return {}; }
    bool operator==(const BackupImportResult&) const = default;
};

} // namespace velkaris
