#pragma once

// One attachment record of a bundle.

#include <QString>

#include <cstdint>

namespace velkaris {

struct BackupAttachment {
    std::int64_t entryId = 0;
    QString fileName;
    QString kind;
    std::int64_t sizeBytes = 0;
};

} // namespace velkaris
