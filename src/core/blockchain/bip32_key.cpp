/*
 * Derives private keys down a BIP32 tree. Each HMAC-SHA512 result is cut in two: the left 32 bytes
 * make the key, the right 32 the chain code that keys the next step. A path is walked by calling
 * `child` once per step, each giving a new key and leaving its parent unchanged; an invalid key or
 * malformed path throws.
 */
#include "core/blockchain/bip32_key.h"

#include "core/blockchain/secp256k1_keys.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace velkaris {

namespace bip32_key_detail {

// The top bit of an index marks a hardened child, which leaves 0 to 2^31 - 1 for the number
// itself.
constexpr quint32 kHardened = 0x80000000u;

QByteArray hmacSha512(const QByteArray& key, const QByteArray& data) {
    QByteArray out(64, Qt::Uninitialized);
    size_t length = 0;
    char digest[] = "SHA512";
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, digest, nullptr, key.constData(), static_cast<size_t>(key.size()),
                   reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()),
                   reinterpret_cast<unsigned char*>(out.data()), 64, &length) ||
        length != 64)
        throw std::runtime_error("HMAC-SHA512 failed");
    return out;
}

QByteArray bigEndian32(quint32 value) {
    QByteArray out(4, Qt::Uninitialized);
    // Highest byte first: index 44 hardened is 0x8000002C and gives 80 00 00 2C.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
    return out;
}

} // namespace bip32_key_detail

Bip32Key Bip32Key::fromSeed(const QByteArray& seed) {
    // BIP32 fixes this HMAC key; another text would give different keys for the same seed.
    const QByteArray i = bip32_key_detail::hmacSha512(QByteArrayLiteral("Bitcoin seed"), seed);
    Bip32Key master(i.left(32), i.mid(32));
    if (!Secp256k1Keys::isValidPrivateKey(master.m_key)) throw std::runtime_error("seed gives no valid master key");
    return master;
}

Bip32Key Bip32Key::child(quint32 index) const {
    using namespace bip32_key_detail;
    // A hardened child hides its parent's public key; a normal one is made
    // from the compressed public key, so it can be derived from that alone.
    const QByteArray data = (index & kHardened) ? QByteArray(1, '\0') + m_key + bigEndian32(index)
                                                : Secp256k1Keys::compressedPublicKey(m_key) + bigEndian32(index);
    // Both forms are 37 bytes long: the zero byte pads the 32-byte private key to the 33 bytes of
    // a compressed public key.
    const QByteArray i = hmacSha512(m_chainCode, data);
    const std::optional<QByteArray> key = Secp256k1Keys::addPrivateKeys(m_key, i.left(32));
    // BIP32 lets a caller go on with the next index in this very rare case; here the choice is
    // left to the caller.
    if (!key) throw std::runtime_error("derived child is not a valid key");
    return Bip32Key(*key, i.mid(32));
}

Bip32Key Bip32Key::derivePath(const QString& path) const {
    const QStringList steps = path.split(QLatin1Char('/'));
    if (steps.isEmpty() || steps.first() != QLatin1String("m")) throw std::invalid_argument("path must begin with m");
    // "m" stands for the key this is called on, master or not, and a path of "m" alone returns a
    // copy of it.
    Bip32Key key = *this;
    for (qsizetype n = 1; n < steps.size(); ++n) {
        QString step = steps[n];
        const bool hardened = step.endsWith(QLatin1Char('\''));
        if (hardened) step.chop(1);
        bool ok = false;
        const uint index = step.toUInt(&ok, 10);
        // Hardening can only be asked for with the apostrophe: 44' works, but its raw index
        // 2147483692 is refused. An empty step, as in "m/", fails the number parsing.
        if (!ok || index >= bip32_key_detail::kHardened) throw std::invalid_argument("malformed path step");
        key = key.child(hardened ? index | bip32_key_detail::kHardened : index);
    }
    return key;
}

} // namespace velkaris
