/*
 * Seals and opens the records of one connection with AES-256-GCM. Each object keeps two counters:
 * encrypt writes the sending one into the nonce, and decrypt demands the receiving one there
 * before it touches the cipher. Both move only after a record has succeeded, so the two ends stay
 * in step as long as records arrive complete and in the order they were made.
 */
#include "features/sync/domain/lan_sync_crypto.h"

#include "core/security/hkdf.h"
#include "features/sync/domain/lan_sync_crypto_exception.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>
#include <stdexcept>

namespace velkaris {

namespace lan_crypto_detail {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Fills from the last byte backwards, so 258 in 4 bytes becomes 00 00 01 02.
void putBigEndian(char* out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<char>(value & 0xff);
        value >>= 8;
    }
}

// The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the higher
// bits.
std::uint64_t readBigEndian(const char* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    return value;
}

// OpenSSL takes int lengths: larger data goes through in pieces.
constexpr qsizetype kPiece = INT_MAX / 2;

[[noreturn]] void authFailed() { throw LanSyncCryptoException(QStringLiteral("auth_failed")); }

} // namespace lan_crypto_detail

namespace lcd = lan_crypto_detail;

LanSyncCrypto LanSyncCrypto::fromPairingSecret(const QString& pairingSecret, Side side) {
    // 32 bytes is the key length of AES-256. The side does not enter the derivation; it only
    // selects the direction tag.
    const QByteArray key = Hkdf::sha256(pairingSecret.toUtf8(), QByteArray(), QByteArray(kChannelLabel), 32);
    return LanSyncCrypto(key, side);
}

QByteArray LanSyncCrypto::encrypt(const QByteArray& plaintext) {
    // GCM ciphertext is as long as its plaintext: 5 bytes give a 33-byte record, with the nonce at
    // 0..11, ciphertext at 12..16 and tag at 17..32.
    QByteArray record(plaintext.size() + kOverheadBytes, Qt::Uninitialized);
    char* out = record.data();
    lcd::putBigEndian(out, directionTag(m_side), 4);
    lcd::putBigEndian(out + 4, m_sendCounter, 8);
    lcd::CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // The cipher is chosen first, then the nonce length, and only then are key and nonce loaded,
    // because the length must be known before the nonce is read.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(m_key.constData()),
                           reinterpret_cast<const unsigned char*>(out)) != 1)
        throw std::runtime_error("AES-GCM encrypt init failed");
    unsigned char* cipher = reinterpret_cast<unsigned char*>(out + kNonceBytes);
    const auto* in = reinterpret_cast<const unsigned char*>(plaintext.constData());
    qsizetype done = 0;
    while (done < plaintext.size()) {
        const int piece = static_cast<int>(std::min(lcd::kPiece, plaintext.size() - done));
        int written = 0;
        if (EVP_EncryptUpdate(ctx.get(), cipher + done, &written, in + done, piece) != 1)
            throw std::runtime_error("AES-GCM encrypt failed");
        done += written;
    }
    int tail = 0;
    // The tag exists only once the final step has run, so the order of these two calls is fixed.
    if (EVP_EncryptFinal_ex(ctx.get(), cipher + done, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                            out + kNonceBytes + plaintext.size()) != 1)
        throw std::runtime_error("AES-GCM encrypt failed");
    // Reusing a nonce under the same key would break GCM, so the counter moves with each record
    // handed out.
    ++m_sendCounter;
    return record;
}

QByteArray LanSyncCrypto::decrypt(const QByteArray& record) {
    if (record.size() < kOverheadBytes + 1)
        throw LanSyncCryptoException(QStringLiteral("payload_too_short"));
    const char* in = record.constData();
    // The peer's records only, each once and in order: a record of this
    // side's own direction, a repeated or skipped counter is refused before
    // any decryption.
    const Side peer = m_side == Side::host ? Side::client : Side::host;
    // After three accepted records the counter is 3, and only a peer record numbered 3 gets past
    // this line.
    if (lcd::readBigEndian(in, 4) != directionTag(peer) || lcd::readBigEndian(in + 4, 8) != m_receiveCounter)
        lcd::authFailed();
    const qsizetype cipherBytes = record.size() - kOverheadBytes;
    QByteArray plaintext(cipherBytes, Qt::Uninitialized);
    lcd::CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(m_key.constData()),
                           reinterpret_cast<const unsigned char*>(in)) != 1)
        throw std::runtime_error("AES-GCM decrypt init failed");
    const auto* cipher = reinterpret_cast<const unsigned char*>(in + kNonceBytes);
    auto* out = reinterpret_cast<unsigned char*>(plaintext.data());
    qsizetype done = 0;
    while (done < cipherBytes) {
        const int piece = static_cast<int>(std::min(lcd::kPiece, cipherBytes - done));
        int written = 0;
        if (EVP_DecryptUpdate(ctx.get(), out + done, &written, cipher + done, piece) != 1)
            lcd::authFailed();
        done += written;
    }
    // A copy, because the OpenSSL call takes a non-const pointer and the record is const.
    QByteArray tag(in + kNonceBytes + cipherBytes, kTagBytes);
    int tail = 0;
    // Until this check passes the decrypted bytes are unverified, so they must not leave the
    // function earlier.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out + done, &tail) != 1)
        lcd::authFailed();
    // A refused record leaves the counter alone, so the genuine next record can still be opened.
    ++m_receiveCounter;
    return plaintext;
}

} // namespace velkaris
