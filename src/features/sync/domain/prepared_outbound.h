#pragma once

// The encrypted delta files of one push, ready for any medium: each file's
// listing record and bytes in chunk order, the number of entries collected
// and the export cursor to store once they are all uploaded.

#include "features/sync/domain/sync_file_meta.h"
#include "shared/utils/instant.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace velkaris {

struct LanOutboundBlob {
    SyncFileMeta meta;
    QByteArray bytes;
};

struct PreparedOutbound {
    std::vector<LanOutboundBlob> blobs;
    int entryCount = 0;
    std::optional<Instant> newestUpdatedAt;
};

} // namespace velkaris
