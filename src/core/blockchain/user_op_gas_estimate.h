#pragma once

#include "core/blockchain/big_int.h"

#include <optional>

namespace velkaris {

// The gas a bundler estimates for a user operation; the paymaster limits are
// missing when it gave none.
struct UserOpGasEstimate {
    BigInt callGasLimit;
    BigInt verificationGasLimit;
    BigInt preVerificationGas;
    std::optional<BigInt> paymasterVerificationGasLimit;
    std::optional<BigInt> paymasterPostOpGasLimit;
};

} // namespace velkaris
