/*
 * Encrypts and decrypts whole buffers through OpenSSL's EVP interface. seal draws a nonce and
 * hands over to sealWithNonce, and open is the reverse; both check sizes, set up a context, run
 * the data through updateInPieces and finish with the tag. The piece size is the one piece of
 * shared state and is atomic. join and split only rearrange bytes between a Sealed and a single
 * array.
 */
#include "core/security/aes_gcm.h"

#include "core/security/secure_random.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>

namespace velkaris {

namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The returned pointer owns the context, so it is freed on every way out of the callers,
// exceptions included.
CipherCtx newContext() {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw std::runtime_error("AES-GCM: out of memory");
    return ctx;
}

const unsigned char* bytesOf(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}
// data() detaches a shared array first, so writing through this pointer does not change another
// copy.
unsigned char* bytesOf(QByteArray& b) {
    return reinterpret_cast<unsigned char*>(b.data());
}

} // namespace

namespace aes_gcm_detail {

// OpenSSL counts the bytes of one update call in an int: a larger buffer goes
// through in pieces, so no length is ever narrowed.
std::atomic<qsizetype>& maxUpdate() {
    static std::atomic<qsizetype> bytes{AesGcm::defaultMaxUpdateBytes};
    return bytes;
}

using Update = int (*)(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int);

// Runs `update` over all of `in`, writing to `out`; the bytes written, or -1.
qsizetype updateInPieces(EVP_CIPHER_CTX* ctx, Update update, unsigned char* out, const QByteArray& in) {
    // Read once per run, so a change made meanwhile applies from the next run. The clamp matters
    // at both ends: a piece of 0 would never advance the loop, and one above INT_MAX would not fit
    // the int length.
    const qsizetype piece = std::clamp<qsizetype>(maxUpdate().load(), 1, INT_MAX);
    const auto* from = reinterpret_cast<const unsigned char*>(in.constData());
    qsizetype written = 0;
    // With a piece of 4, ten bytes go through as 4, 4 and 2.
    for (qsizetype at = 0; at < in.size(); at += piece) {
        const int n = static_cast<int>(std::min(piece, in.size() - at));
        int len = 0;
        if (update(ctx, out + written, &len, from + at, n) != 1)
            return -1;
        written += len;
    }
    return written;
}

} // namespace aes_gcm_detail

namespace {

// OpenSSL gets the key as a bare pointer and reads 32 bytes from it, so a shorter array would be
// read past its end. This has to run before the init calls.
void requireSizes(const QByteArray& key, const QByteArray& nonce) {
    if (key.size() != AesGcm::keyBytes)
        throw std::invalid_argument("AES-GCM: the key must be 32 bytes");
    if (nonce.size() != AesGcm::nonceBytes)
        throw std::invalid_argument("AES-GCM: the nonce must be 12 bytes");
}

} // namespace

AesGcm::Sealed AesGcm::seal(const QByteArray& key, const QByteArray& plaintext) {
    return sealWithNonce(key, SecureRandom::bytes(nonceBytes), plaintext);
}

AesGcm::Sealed AesGcm::sealWithNonce(const QByteArray& key, const QByteArray& nonce,
                                     const QByteArray& plaintext) {
    requireSizes(key, nonce);
    CipherCtx ctx = newContext();
    // GCM adds no padding, so the ciphertext buffer needs exactly the plaintext's size.
    Sealed out{nonce, QByteArray(plaintext.size(), Qt::Uninitialized),
               QByteArray(tagBytes, Qt::Uninitialized)};
    qsizetype len = 0;
    // The order is fixed: choose the cipher, set the nonce length, then give key and nonce. The
    // chain stops at the first failure.
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceBytes, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce)) == 1;
    // An empty plaintext skips the update, and the final call still yields a tag for it.
    if (ok && !plaintext.isEmpty()) {
        len = aes_gcm_detail::updateInPieces(ctx.get(), &EVP_EncryptUpdate, bytesOf(out.ciphertext), plaintext);
        ok = len >= 0;
    }
    int tail = 0;
    // The tag exists only after the final call, so it is fetched second.
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), bytesOf(out.ciphertext) + len, &tail) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagBytes, out.tag.data()) == 1;
    if (!ok)
        throw std::runtime_error("AES-GCM: encryption failed");
    return out;
}

std::optional<QByteArray> AesGcm::open(const QByteArray& key, const QByteArray& nonce,
                                       const QByteArray& ciphertext, const QByteArray& tag) {
    requireSizes(key, nonce);
    if (tag.size() != tagBytes)
        throw std::invalid_argument("AES-GCM: the tag must be 16 bytes");
    CipherCtx ctx = newContext();
    QByteArray plain(ciphertext.size(), Qt::Uninitialized);
    qsizetype len = 0;
    bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceBytes, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce)) == 1;
    if (ok && !ciphertext.isEmpty()) {
        len = aes_gcm_detail::updateInPieces(ctx.get(), &EVP_DecryptUpdate, bytesOf(plain), ciphertext);
        ok = len >= 0;
    }
    // The expected tag must be known before the final call, which then fails
    // on any mismatch.
    QByteArray expected = tag;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagBytes, expected.data()) == 1;
    if (!ok)
        throw std::runtime_error("AES-GCM: decryption could not start");
    int tail = 0;
    // plain already holds decrypted bytes here, but they are unauthenticated until this call
    // succeeds, so they must not leave the function earlier. A mismatch is an expected outcome and
    // gives nullopt, whereas wrong sizes and set-up failures throw.
    if (EVP_DecryptFinal_ex(ctx.get(), bytesOf(plain) + len, &tail) != 1)
        return std::nullopt;
    return plain;
}

qsizetype AesGcm::maxUpdateBytes() {
    return aes_gcm_detail::maxUpdate().load();
}

// Stored as given; updateInPieces brings it into range when it is used.
void AesGcm::setMaxUpdateBytes(qsizetype bytes) {
    aes_gcm_detail::maxUpdate().store(bytes);
}

// No lengths are written: split finds the parts by the fixed sizes of nonce and tag.
QByteArray AesGcm::join(const Sealed& sealed) {
    return sealed.nonce + sealed.ciphertext + sealed.tag;
}

std::optional<AesGcm::Sealed> AesGcm::split(const QByteArray& bytes) {
    // 28 bytes or fewer are refused; 29 bytes give a ciphertext of one byte.
    if (bytes.size() <= nonceBytes + tagBytes)
        return std::nullopt;
    return Sealed{bytes.left(nonceBytes), bytes.mid(nonceBytes, bytes.size() - nonceBytes - tagBytes),
                  bytes.right(tagBytes)};
}

} // namespace velkaris
