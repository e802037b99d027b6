#pragma once

// What one pull step did: entries imported and found present, files merged
// (planned) or downloaded (broad), and download attempts (planned) or files
// chosen for download (broad).

namespace velkaris {

struct SyncPullResult {
    int importedEntries = 0;
    int skippedDuplicates = 0;
    int processedFiles = 0;
    int remoteFiles = 0;
    bool operator==(const SyncPullResult&) const = default;
};

} // namespace velkaris
