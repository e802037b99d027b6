#pragma once

// Two or more entries that look like one, found by one pass of the search.

#include "core/entry/duplicate_entry_preview.h"
#include "core/entry/duplicate_match_kind.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace velkaris {

struct DuplicateCandidateGroup {
    // The kind's name, "_" and the bucket key ("sameUuid_<uuid>").
    QString id;
    DuplicateMatchKind kind = DuplicateMatchKind::sameUuid;
    // In display-row order.
    std::vector<DuplicateEntryPreview> entries;

    // The entry to keep by default: the most recently changed one; on equal
    // change times the higher id.
    std::int64_t suggestedSurvivorId() const;
};

} // namespace velkaris
