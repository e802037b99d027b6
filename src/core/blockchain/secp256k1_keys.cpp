/*
 * Wraps libsecp256k1 so that keys and signatures travel as plain byte arrays. Private keys are
 * checked for length and range before they reach the library, which reads 32 bytes from a bare
 * pointer and cannot see the array's size. Public keys run from parsedPublicKey through serialized
 * into one of two forms, and addresses are hashed from the 64-byte form. The library calls share
 * one context, created on first use.
 */
#include "core/blockchain/secp256k1_keys.h"

#include "core/blockchain/eth_hex.h"
#include "core/blockchain/keccak256.h"
#include "core/security/secure_random.h"

#include <secp256k1.h>
#include <secp256k1_recovery.h>

namespace velkaris {

namespace secp256k1_keys_detail {

// One context for the process: made once, blinded with fresh randomness, and
// only read afterwards, which the library allows from several threads.
const secp256k1_context* context() {
    // A function-local static is initialised once even when several threads arrive together. If
    // the blinding throws, nothing is stored and the next call tries again.
    static const secp256k1_context* ctx = [] {
        secp256k1_context* made = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
        const QByteArray seed = SecureRandom::bytes(32);
        if (secp256k1_context_randomize(made, reinterpret_cast<const unsigned char*>(seed.constData())) != 1)
            throw std::runtime_error("secp256k1 context could not be blinded");
        return made;
    }();
    return ctx;
}

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

secp256k1_pubkey parsedPublicKey(const QByteArray& privateKey) {
    if (!Secp256k1Keys::isValidPrivateKey(privateKey)) throw Secp256k1Exception("invalid private key");
    secp256k1_pubkey pub;
    if (secp256k1_ec_pubkey_create(context(), &pub, bytes(privateKey)) != 1)
        throw Secp256k1Exception("invalid private key");
    return pub;
}

QByteArray serialized(const secp256k1_pubkey& pub, bool compressed) {
    unsigned char out[65];
    size_t length = sizeof out;
    secp256k1_ec_pubkey_serialize(context(), out, &length, &pub,
                                  compressed ? SECP256K1_EC_COMPRESSED : SECP256K1_EC_UNCOMPRESSED);
    // The uncompressed form comes out as 65 bytes with a leading 0x04, so the copy starts one byte
    // in and takes the 64 bytes after it. The compressed form keeps its first byte, 0x02 or 0x03,
    // because it carries the parity of y.
    return compressed ? QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length))
                      : QByteArray(reinterpret_cast<const char*>(out) + 1, 64);
}

} // namespace secp256k1_keys_detail

const BigInt& Secp256k1Keys::order() {
    static const BigInt n = *EthHex::parseHexNumber(
        QStringLiteral("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141"));
    return n;
}

bool Secp256k1Keys::isValidPrivateKey(const QByteArray& key) {
    if (key.size() != 32) return false;
    const BigInt value = EthHex::fromBytes(key);
    return value > 0 && value < order();
}

QByteArray Secp256k1Keys::publicKey(const QByteArray& privateKey) {
    using namespace secp256k1_keys_detail;
    return serialized(parsedPublicKey(privateKey), false);
}

QByteArray Secp256k1Keys::compressedPublicKey(const QByteArray& privateKey) {
    using namespace secp256k1_keys_detail;
    return serialized(parsedPublicKey(privateKey), true);
}

QByteArray Secp256k1Keys::addressOfPublicKey(const QByteArray& publicKey) {
    // Needs the 64 bytes without a prefix; the compressed form would hash to a different address,
    // which is why addressOf goes through publicKey.
    return Keccak256::hash(publicKey).right(20);
}

QByteArray Secp256k1Keys::addressOf(const QByteArray& privateKey) {
    return addressOfPublicKey(publicKey(privateKey));
}

std::optional<QByteArray> Secp256k1Keys::addPrivateKeys(const QByteArray& key, const QByteArray& tweak) {
    using namespace secp256k1_keys_detail;
    if (!isValidPrivateKey(key) || tweak.size() != 32) return std::nullopt;
    QByteArray sum = key;
    // The library adds the tweak in place, and a copied QByteArray shares its buffer with the
    // original. The sum needs a buffer of its own before that write, or the caller's key would
    // change too.
    sum.detach();
    if (secp256k1_ec_seckey_tweak_add(context(), reinterpret_cast<unsigned char*>(sum.data()), bytes(tweak)) != 1)
        return std::nullopt;
    return sum;
}

Secp256k1Keys::Signature Secp256k1Keys::sign(const QByteArray& digest, const QByteArray& privateKey) {
    using namespace secp256k1_keys_detail;
    if (digest.size() != 32) throw Secp256k1Exception("a signed digest has 32 bytes");
    if (!isValidPrivateKey(privateKey)) throw Secp256k1Exception("invalid private key");
    secp256k1_ecdsa_recoverable_signature sig;
    // The two null arguments select the library's default RFC 6979 nonce without extra data, which
    // makes signing repeatable.
    if (secp256k1_ecdsa_sign_recoverable(context(), &sig, bytes(digest), bytes(privateKey), nullptr, nullptr) != 1)
        throw Secp256k1Exception("signing failed");
    unsigned char compact[64];
    int recoveryId = 0;
    secp256k1_ecdsa_recoverable_signature_serialize_compact(context(), compact, &recoveryId, &sig);
    const char* raw = reinterpret_cast<const char*>(compact);
    return toLowS(Signature{QByteArray(raw, 32), QByteArray(raw + 32, 32), recoveryId});
}

std::optional<QByteArray> Secp256k1Keys::recoverPublicKey(const QByteArray& digest, const Signature& signature) {
    using namespace secp256k1_keys_detail;
    // Sizes and id are tested here because the parse call treats an id outside 0 to 3 as a misuse,
    // not as an ordinary failure. Ids 2 and 3 belong to the rare points whose x was at least n
    // before it was reduced to r.
    if (digest.size() != 32 || signature.r.size() != 32 || signature.s.size() != 32 || signature.recoveryId < 0 ||
        signature.recoveryId > 3)
        return std::nullopt;
    const QByteArray compact = signature.r + signature.s;
    secp256k1_ecdsa_recoverable_signature sig;
    if (secp256k1_ecdsa_recoverable_signature_parse_compact(context(), &sig, bytes(compact), signature.recoveryId) != 1)
        return std::nullopt;
    secp256k1_pubkey pub;
    if (secp256k1_ecdsa_recover(context(), &pub, &sig, bytes(digest)) != 1) return std::nullopt;
    return serialized(pub, false);
}

Secp256k1Keys::Signature Secp256k1Keys::toLowS(const Signature& signature) {
    const BigInt s = EthHex::fromBytes(signature.s);
    // The order is odd, so the division rounds down and exactly one of s and n - s passes. With an
    // order of 7 the bound is 3: s = 5 is replaced by 2.
    if (s <= order() / 2) return signature;
    // Negating s matches the mirrored nonce point, whose y has the other parity. The xor flips
    // just that lowest bit of the id, so recovery still finds the same public key.
    return Signature{signature.r, EthHex::word(order() - s), signature.recoveryId ^ 1};
}

} // namespace velkaris
