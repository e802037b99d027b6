/*
 * Stretches a password into key bytes with OpenSSL's PBKDF2. Both public functions go through one
 * helper and differ only in the digest they hand it.
 */
#include "core/security/pbkdf2.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace velkaris {

namespace pbkdf2_detail {

QByteArray derive(const QByteArray& password, const QByteArray& salt, int iterations, int length, const EVP_MD* md) {
    // The buffer starts uninitialized and is returned only after OpenSSL reports success.
    QByteArray out(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), iterations, md, length,
                          reinterpret_cast<unsigned char*>(out.data())) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return out;
}

} // namespace pbkdf2_detail

// Each 32 bytes of output cost a full run of the iterations, so 64 bytes take twice as long as 32.
QByteArray Pbkdf2::sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    return pbkdf2_detail::derive(password, salt, iterations, length, EVP_sha256());
}

QByteArray Pbkdf2::sha512(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    return pbkdf2_detail::derive(password, salt, iterations, length, EVP_sha512());
}

} // namespace velkaris
