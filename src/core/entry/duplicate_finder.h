#pragma once

// The pure part of the duplicate search over the display rows: three passes
// (same uuid, same fingerprint, same creation second), each entry in at most
// one group, and no later pass regrouping an entry of an earlier group.

#include "core/entry/duplicate_candidate_group.h"
#include "shared/utils/instant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace velkaris {

// One display row (a root overlaid by its newest revision) as the search reads it.
struct DuplicateSearchRow {
    std::int64_t id = 0;
    std::optional<QString> uuid;
    std::optional<QString> title;
    QString content;
    QString metadata;
    QString source;
    Instant createdAt;
    Instant updatedAt;
    QStringList tags;
};

class DuplicateFinder {
public:
    // Groups sorted by kind in enumeration order, then by size (larger first);
    // groups of equal kind and size keep the order in which they were found.
    static std::vector<DuplicateCandidateGroup>
    findGroups(const std::vector<DuplicateSearchRow>& displayRows);

    static DuplicateEntryPreview preview(const DuplicateSearchRow& row);
};

} // namespace velkaris
