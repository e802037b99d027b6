#include "core/security/aes_gcm.h"

#include "core/security/secure_random.h"

#include <openssl/evp.h>

#include <memory>

namespace velkaris {

namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx newContext() {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw std::runtime_error("AES-GCM: out of memory");
    return ctx;
}

const unsigned char* bytesOf(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}
unsigned char* bytesOf(QByteArray& b) {
    return reinterpret_cast<unsigned char*>(b.data());
}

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
    Sealed out{nonce, QByteArray(plaintext.size(), Qt::Uninitialized),
               QByteArray(tagBytes, Qt::Uninitialized)};
    int len = 0;
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceBytes, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce)) == 1;
    if (ok && !plaintext.isEmpty()) {
        ok = EVP_EncryptUpdate(ctx.get(), bytesOf(out.ciphertext), &len, bytesOf(plaintext),
                               static_cast<int>(plaintext.size())) == 1;
    }
    int tail = 0;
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
    int len = 0;
    bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceBytes, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce)) == 1;
    if (ok && !ciphertext.isEmpty()) {
        ok = EVP_DecryptUpdate(ctx.get(), bytesOf(plain), &len, bytesOf(ciphertext),
                               static_cast<int>(ciphertext.size())) == 1;
    }
    // The expected tag must be known before the final call, which then fails
    // on any mismatch.
    QByteArray expected = tag;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagBytes, expected.data()) == 1;
    if (!ok)
        throw std::runtime_error("AES-GCM: decryption could not start");
    int tail = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), bytesOf(plain) + len, &tail) != 1)
        return std::nullopt;
    return plain;
}

QByteArray AesGcm::join(const Sealed& sealed) {
    return sealed.nonce + sealed.ciphertext + sealed.tag;
}

std::optional<AesGcm::Sealed> AesGcm::split(const QByteArray& bytes) {
    if (bytes.size() <= nonceBytes + tagBytes)
        return std::nullopt;
    return Sealed{bytes.left(nonceBytes), bytes.mid(nonceBytes, bytes.size() - nonceBytes - tagBytes),
                  bytes.right(tagBytes)};
}

} // namespace velkaris
