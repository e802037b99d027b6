#pragma once

// What erasing all data removes besides the entries, tags, attachments,
// proofs and the PIN: each of the three is off until the user ticks it.

namespace velkaris {

struct EraseAllDataOptions {
    // The backup files this device made.
    bool deleteBackups = false;
    // The sync data in this device's sync folder, Google Drive and iCloud.
    bool deleteSyncFolders = false;
    // The backup and sync preferences, the backup list, the stored password,
    // the queued e-mails and the Google sign-in.
    bool resetSyncAndBackupSettings = false;

    bool operator==(const EraseAllDataOptions&) const = default;
};

} // namespace velkaris
