#pragma once

#include "features/capture/domain/image_maintenance_entry_preview.h"

#include <vector>

namespace velkaris {

// The picture optimisation preview: one line per entry that owns pictures,
// newest first.
struct ImageMaintenancePreviewTotals {
    std::vector<ImageMaintenanceEntryPreview> entries;

    int entryCount() const { return int(entries.size()); }
    int logicalImageCount() const {
        int sum = 0;
        for (const auto& e : entries) sum += e.logicalImageCount;
        return sum;
    }
    int attachmentRowCount() const {
        int sum = 0;
        for (const auto& e : entries) sum += e.attachmentRowCount;
        return sum;
    }
};

} // namespace velkaris
