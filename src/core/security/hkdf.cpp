/*
 * Derives key bytes through OpenSSL's EVP_KDF interface: the algorithm is fetched, a context is
 * made from it, and one parameter list carries the digest, key, salt and info into a single derive
 * call. The unique_ptr deleters free both handles on every way out, throws included.
 */
#include "core/security/hkdf.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>

#include <memory>
#include <stdexcept>

namespace velkaris {

QByteArray Hkdf::sha256(const QByteArray& inputKey, const QByteArray& salt, const QByteArray& info, int length) {
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), &EVP_KDF_free);
    if (!kdf) throw std::runtime_error("HKDF is not available");
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()), &EVP_KDF_CTX_free);
    if (!ctx) throw std::runtime_error("HKDF context could not be made");
    char digest[] = "SHA256";
    // OSSL_PARAM wants writable pointers, so each input is copied. The list holds only pointers,
    // so these copies must live until the derive call returns.
    QByteArray ikm = inputKey;
    QByteArray saltBytes = salt;
    QByteArray infoBytes = info;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ikm.data(), static_cast<size_t>(ikm.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltBytes.data(), static_cast<size_t>(saltBytes.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoBytes.data(), static_cast<size_t>(infoBytes.size())),
        OSSL_PARAM_construct_end(),
    };
    // HKDF with SHA-256 can give at most 255 * 32 = 8160 bytes; a longer request fails in the
    // derive call and throws.
    QByteArray out(length, Qt::Uninitialized);
    if (EVP_KDF_derive(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), static_cast<size_t>(length), params) != 1)
        throw std::runtime_error("HKDF failed");
    return out;
}

} // namespace velkaris
