/*
 * Compares byte arrays with OpenSSL's CRYPTO_memcmp, which reads every byte even after a
 * difference, unlike memcmp.
 */
#include "core/security/constant_time.h"

#include <openssl/crypto.h>

namespace velkaris {

bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    if (a.isEmpty())
        return true;
    return CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

} // namespace velkaris
