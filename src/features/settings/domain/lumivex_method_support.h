#pragma once

// How the verification library supports one RPC method on a chain.

#include "core/blockchain/method_type.h"

#include <QString>

namespace velkaris {

struct LumivexMethodSupport {
    QString method;
    MethodType type = MethodType::undefined;

    bool operator==(const LumivexMethodSupport&) const = default;
};

} // namespace velkaris
