#pragma once

// One entry record of a backup or sync bundle. Ids are the sender's and only
// meaningful within the same bundle.

#include "shared/utils/instant.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velkaris {

struct BackupEntry {
    std::int64_t id = 0;
    std::optional<QString> title;
    QString content;
    QString metadata;
    QString source;
    Instant createdAt;
    // Null for a root; the root's id (within the bundle) for a revision.
    std::optional<std::int64_t> derivedFromEntryId;
};

} // namespace velkaris
