#pragma once

#include "core/blockchain/big_int.h"

#include <QString>

#include <optional>

namespace velkaris {

// The outcome of an included user operation.
struct UserOpReceipt {
    bool success = false;
    std::optional<QString> transactionHash;
    std::optional<BigInt> actualGasUsed;
    std::optional<QString> reason;
};

} // namespace velkaris
