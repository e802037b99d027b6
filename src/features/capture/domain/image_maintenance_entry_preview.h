#pragma once

#include "shared/utils/instant.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velkaris {

// One entry's line in the picture optimisation preview. Pictures of an
// entry's revisions are counted under its root.
struct ImageMaintenanceEntryPreview {
    std::int64_t rootEntryId = 0;
    std::optional<QString> title;
    QString firstLine;
    int logicalImageCount = 0; // distinct pictures by logical name
    int storedFileCount = 0;   // distinct stored files
    int attachmentRowCount = 0;
    Instant updatedAt; // of the entry's display row

    bool operator==(const ImageMaintenanceEntryPreview&) const = default;
};

} // namespace velkaris
