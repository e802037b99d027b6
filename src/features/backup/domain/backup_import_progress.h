#pragma once

// One progress report of a backup import. The phases follow the import's four
// steps; while merging, the merge's own phase and counts ride along.

#include "features/sync/domain/merge_bundle_progress.h"

#include <optional>

namespace velkaris {

enum class BackupImportPhase { reading, decrypting, merging, refreshing };

struct BackupImportProgress {
    BackupImportPhase phase = BackupImportPhase::reading;
    int entryCount = 0;
    std::optional<MergeBundlePhase> mergePhase;
    int done = 0;
    int total = 0;

    static BackupImportProgress merging(int entryCount, MergeBundlePhase mergePhase, int done, int total) {
        return {BackupImportPhase::merging, entryCount, mergePhase, done, total};
    }
    bool operator==(const BackupImportProgress&) const = default;
};

} // namespace velkaris
