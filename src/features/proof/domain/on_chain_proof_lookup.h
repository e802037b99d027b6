#pragma once

// A registration that reconciliation found on a chain.

#include "shared/utils/instant.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velkaris {

struct OnChainProofLookup {
    std::int64_t proofId = 0;
    Instant registeredAt;
    // The submitter asked for, in lower-case "0x" form; none when the lookup
    // asked for any submitter.
    std::optional<QString> submitter;
    bool operator==(const OnChainProofLookup&) const = default;
};

} // namespace velkaris
