#pragma once

// The last time an entry's content hash was looked up on chain without result.

#include "shared/utils/instant.h"

#include <QString>

namespace velkaris {

struct ProofCheck {
    Instant checkedAt;
    QString contentHash;
    bool operator==(const ProofCheck&) const = default;
};

} // namespace velkaris
