#pragma once

// What the capture screen's writes act on: the ids and the files not yet
// imported. Shared with the running writes, so a write that outlives its
// screen (the screen replaced while the database works) still finishes and
// a retried write continues from what is already stored.

#include "shared/domain/capture_args.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace velkaris {

struct CaptureWorkState {
    // The id the screen was opened with; none for a new entry.
    std::optional<std::int64_t> entryId;
    // The id that edit mode really edits (a revision of a proven root).
    std::optional<std::int64_t> resolvedEntryId;
    // The entry that holds the stored draft, or that a save has added.
    std::optional<std::int64_t> draftEntryId;
    // Files chosen or shared but not yet imported, in order.
    std::vector<SharedAttachment> pendingFiles;

    // The id a draft write, a save or a share acts on; none for a new entry
    // that was never stored.
    std::optional<std::int64_t> workingEntryId() const {
        if (draftEntryId)
            return draftEntryId;
        if (resolvedEntryId)
            return resolvedEntryId;
        return entryId;
    }
};

} // namespace velkaris
