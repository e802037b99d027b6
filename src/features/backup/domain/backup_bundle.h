#pragma once

// The library snapshot that a backup or a sync delta carries. Lists keep the
// order of the bundle; readers such as the fingerprint rely on it.

#include "features/backup/domain/backup_attachment.h"
#include "features/backup/domain/backup_entry.h"
#include "features/backup/domain/backup_entry_tag.h"
#include "features/backup/domain/backup_tag.h"

#include <vector>

namespace velkaris {

struct BackupBundle {
    std::vector<BackupEntry> entries;
    std::vector<BackupTag> tags;
    std::vector<BackupEntryTag> entryTags;
    std::vector<BackupAttachment> attachments;
};

} // namespace velkaris
