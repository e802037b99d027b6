#include "core/security/pbkdf2.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace velkaris {

QByteArray Pbkdf2::sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    QByteArray out(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), length,
                          reinterpret_cast<unsigned char*>(out.data())) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return out;
}

} // namespace velkaris
