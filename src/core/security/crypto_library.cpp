#include "core/security/crypto_library.h"

#include <openssl/crypto.h>

namespace velkaris {

void CryptoLibrary::initialize() {
    // Only the first initialisation decides whether the exit handler is
    // registered; this one runs before any other.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

} // namespace velkaris
