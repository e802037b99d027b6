#pragma once

// An account's permission to run the code of another address as its own: the
// chain id (0 for every chain), the address whose code is borrowed, and the
// account's transaction nonce, signed by the account's key over
// Keccak-256(0x05 ‖ RLP([chain id, address, nonce])).

#include "core/blockchain/big_int.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace velkaris {

class Eip7702Authorization {
public:
    struct Signature {
        int yParity = 0;
        QByteArray r; // 32 bytes
        QByteArray s; // 32 bytes
    };

    BigInt chainId;
    QString delegateAddress;
    BigInt nonce;

    // The digest the account's key signs. A delegate address that is not 20
    // bytes of hex throws.
    QByteArray signingHash() const;
    Signature sign(const QByteArray& privateKey) const;
    // The 20-byte address of the key that made `signature`, or nothing.
    std::optional<QByteArray> recoverSigner(const Signature& signature) const;
};

// An authorization with its signature, as a user operation carries it.
struct SignedEip7702Authorization {
    Eip7702Authorization auth;
    Eip7702Authorization::Signature signature;

    // {"chainId", "address", "nonce", "yParity", "r", "s"}, numbers as "0x"
    // hexadecimal texts.
    nlohmann::ordered_json toJson() const;
};

} // namespace velkaris
