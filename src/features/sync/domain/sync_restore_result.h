#pragma once

// Files read and entries added or updated per medium by a restore from sync
// storage; a medium that is not configured counts 0 and 0.

namespace velkaris {

struct SyncRestoreResult {
    int folderFiles = 0;
    int folderImported = 0;
    int gdriveFiles = 0;
    int gdriveImported = 0;
    int icloudFiles = 0;
    int icloudImported = 0;
    int totalFiles() const { return folderFiles + gdriveFiles + icloudFiles; }
    int totalImported() const { return folderImported + gdriveImported + icloudImported; }
    bool operator==(const SyncRestoreResult&) const = default;
};

} // namespace velkaris
