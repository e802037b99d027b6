#pragma once

// The registry's answer to whether a pair of hashes is registered.

#include "shared/utils/instant.h"

#include <cstdint>
#include <optional>

namespace velkaris {

struct VerifyProofResult {
    bool exactMatch = false;
    std::optional<std::int64_t> proofId;
    std::optional<Instant> registeredAt;
    bool operator==(const VerifyProofResult&) const = default;
};

} // namespace velkaris
