#pragma once

// Argon2id key derivation (RFC 9106, version 0x13) with parallelism 1, no
// secret and no associated data: the password-based key of backup and sync
// files.

#include <QByteArray>

#include <cstdint>

namespace velkaris {

class Argon2id {
public:
    // `outputBytes` of key from the password's bytes and the salt. Costs are
    // the caller's to bound: memory is in KiB (at least 8), iterations at
    // least 1. Throws std::runtime_error when the library refuses the input
    // or runs out of memory. Blocks for as long as the costs say: call it on a
    // worker.
    static QByteArray derive(const QByteArray& password, const QByteArray& salt, std::uint32_t memoryKiB,
                             std::uint32_t iterations, int outputBytes = 32);
};

} // namespace velkaris
