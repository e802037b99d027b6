#pragma once

#include <QtGlobal>

namespace velkaris {

// Files removed from the attachments folder because no row referred to them.
struct OrphanAttachmentCleanupResult {
    int deletedFiles = 0;
    qint64 deletedBytes = 0;

    bool operator==(const OrphanAttachmentCleanupResult&) const = default;
};

} // namespace velkaris
