#pragma once

// The gas one confirmed registration used.

#include "core/blockchain/big_int.h"
#include "shared/utils/instant.h"

#include <cstdint>

namespace velkaris {

struct ProofCostSample {
    std::int64_t chainId = 0;
    BigInt gasUsed;
    Instant at;
};

} // namespace velkaris
