#pragma once

// Unsigned and signed integers of any size: gas amounts, fees in wei, nonces
// and 256-bit ABI words.

#include <boost/multiprecision/cpp_int.hpp>

namespace velkaris {

using BigInt = boost::multiprecision::cpp_int;

} // namespace velkaris
