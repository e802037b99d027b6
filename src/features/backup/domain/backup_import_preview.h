#pragma once

// What an import shows before it merges: the decoded bundle, where it came
// from and what it holds.

#include "core/backup/backup_bundle.h"
#include "core/backup/backup_entry_counts.h"

#include <QString>

#include <optional>

namespace velkaris {

struct BackupImportPreview {
    BackupBundle bundle;
    // None when the picked file came without a path.
    std::optional<QString> path;
    QString fileName;

    BackupEntryCounts entryCounts() const { return BackupEntryCounts::fromBundle(bundle); }
    int attachmentCount() const { return int(bundle.attachments.size()); }
    int proofCount() const { return int(bundle.entryProofs.size()); }
};

} // namespace velkaris
