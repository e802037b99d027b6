/*
 * Fills a buffer from OpenSSL's random generator and returns it only when that succeeded.
 */
#include "core/security/secure_random.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace velkaris {

QByteArray SecureRandom::bytes(int count) {
    QByteArray out(count, Qt::Uninitialized);
    // A count of 0 gives an empty array without asking OpenSSL.
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1) {
        throw std::runtime_error("the secure random source failed");
    }
    return out;
}

} // namespace velkaris
