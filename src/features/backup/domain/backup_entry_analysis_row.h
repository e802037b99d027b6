#pragma once

// One entry row of a backup as the analysis lists it: the row's own values
// with its tags, a one-paragraph preview of its content and the number of
// attachment and proof rows that name it.

#include "shared/utils/instant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velkaris {

struct BackupEntryAnalysisRow {
    std::int64_t id = 0;
    std::optional<QString> uuid;
    std::optional<QString> title;
    QString preview;
    // Names in the order of the bundle's links.
    QStringList tags;
    bool isTrashed = false;
    bool isRevision = false;
    std::optional<std::int64_t> derivedFromEntryId;
    int attachmentCount = 0;
    int proofCount = 0;
    Instant updatedAt;

    bool operator==(const BackupEntryAnalysisRow&) const = default;
};

} // namespace velkaris
