#pragma once

// What one push step uploaded, in upload order.

#include "features/sync/domain/sync_file_meta.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velkaris {

struct SyncPushResult {
    int exportedEntries = 0;
    std::optional<QString> firstFileName;
    QStringList fileNames;
    // Their records as written, fingerprints included: the run's own prune
    // then need not read them back.
    std::vector<SyncFileMeta> uploaded;
    bool operator==(const SyncPushResult&) const = default;
};

} // namespace velkaris
