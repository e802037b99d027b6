#pragma once

// Bytes from the operating system's cryptographically secure random source.

#include <QByteArray>

namespace velkaris {

class SecureRandom {
public:
    // `count` random bytes. Throws std::runtime_error when the source fails;
    // a secret is never made from weaker randomness.
    static QByteArray bytes(int count);
};

} // namespace velkaris
