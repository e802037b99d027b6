#pragma once

// The outcome of one registration: success carries the registry's proof id;
// `pending` says the operation was submitted and may still complete.

#include "shared/utils/instant.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velkaris {

struct RegisterProofResult {
    std::optional<std::int64_t> proofId;
    std::optional<Instant> registeredAt;
    std::optional<QString> error;
    std::optional<QString> userOpHash;
    std::optional<QString> txHash;
    bool pending = false;

    bool succeeded() const { return !error && proofId.has_value(); }
};

} // namespace velkaris
