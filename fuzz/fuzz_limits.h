#pragma once

// Bounds of the fuzz runs: small enough that a hostile input is refused long
// before the sanitizer's memory limits, like the application's own bounds.

#include <cstdint>

namespace velkaris::fuzz {

constexpr std::uint64_t maxOutputBytes = 4u * 1024 * 1024;
constexpr std::uint64_t decoderMemoryLimit = 2u * 1024 * 1024;
// Inputs above this are not interesting for a JSON reader and only slow it.
constexpr std::size_t maxJsonBytes = 64 * 1024;

} // namespace velkaris::fuzz
