#pragma once

// Keys and signatures on the curve secp256k1, as the chains use them: 32-byte
// private keys, 20-byte addresses (the last bytes of the Keccak-256 of the
// uncompressed public key), and recoverable signatures r ‖ s with a recovery
// id. Signing is deterministic (RFC 6979) and always gives the low s.

#include "core/blockchain/big_int.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velkaris {

// A private key, public key or signature was not usable on the curve.
class Secp256k1Exception : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class Secp256k1Keys {
public:
    struct Signature {
        QByteArray r; // 32 bytes
        QByteArray s; // 32 bytes
        int recoveryId = 0; // 0 or 1
    };

    // The group order n.
    static const BigInt& order();

    // 32 bytes, as a big-endian number above 0 and below n.
    static bool isValidPrivateKey(const QByteArray& key);
    // The public key of a private key: 64 bytes x ‖ y (uncompressed, without
    // its prefix byte), or 33 bytes compressed. Throws Secp256k1Exception.
    static QByteArray publicKey(const QByteArray& privateKey);
    static QByteArray compressedPublicKey(const QByteArray& privateKey);
    // The 20-byte address of a 64-byte public key.
    static QByteArray addressOfPublicKey(const QByteArray& publicKey);
    // The 20-byte address of a private key.
    static QByteArray addressOf(const QByteArray& privateKey);
    // (key + tweak) mod n, or nothing when the tweak is not below n or the
    // sum is zero.
    static std::optional<QByteArray> addPrivateKeys(const QByteArray& key, const QByteArray& tweak);

    // Signs a 32-byte digest. Throws Secp256k1Exception for an invalid key.
    static Signature sign(const QByteArray& digest, const QByteArray& privateKey);
    // The 64-byte public key that signed `digest`, or nothing.
    static std::optional<QByteArray> recoverPublicKey(const QByteArray& digest, const Signature& signature);
    // The same signature with s at most n/2: a higher s is replaced by n - s
    // and the recovery id flipped, which the chains require of signatures.
    static Signature toLowS(const Signature& signature);
};

} // namespace velkaris
