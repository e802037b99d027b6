#pragma once

// The registry's answer to whether a pair of hashes is registered.

#include "shared/utils/instant.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velkaris {

struct VerifyProofResult {
    bool exactMatch = false;
    std::optional<std::int64_t> proofId;
    std::optional<Instant> registeredAt;
    // Why the question could not be answered (the chain was unreachable, the
    // call failed); none when the answer is the registry's own. An
    // unanswered question is still a negative answer for callers that only
    // need a yes.
    std::optional<QString> failure;
    bool operator==(const VerifyProofResult&) const = default;
};

} // namespace velkaris
