#pragma once

// The hash of the chains (the original Keccak padding, not SHA3-256).

#include <QByteArray>

namespace velkaris {

class Keccak256 {
public:
    // The 32-byte digest.
    static QByteArray hash(const QByteArray& data);
};

} // namespace velkaris
