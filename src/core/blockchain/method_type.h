#pragma once

// How the verification library supports an RPC method on a chain, with the
// codes it reports.

#include <cstdint>

namespace velkaris {

enum class MethodType : std::int32_t { undefined = 0, proofable = 1, unproofable = 2, notSupported = 3, local = 4 };

// The type with that code; `undefined` for any code the library may add later.
constexpr MethodType methodTypeFromValue(std::int32_t code) {
    return code >= 0 && code <= 4 ? static_cast<MethodType>(code) : MethodType::undefined;
}

} // namespace velkaris
