#pragma once

// How the verification library obtains proofs, with the codes it receives.
// The client uses `remote` when it has prover endpoints and `local` without.

#include <cstdint>

namespace velkaris {

enum class ProverMode : std::int32_t { local = 0, remote = 1, proxy = 3, lightClient = 4 };

// Only `none` is used.
enum class PrivacyMode { none };

} // namespace velkaris
