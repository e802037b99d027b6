#include "core/security/argon2id.h"

#include <argon2.h>

#include <stdexcept>
#include <string>

namespace velkaris {

QByteArray Argon2id::derive(const QByteArray& password, const QByteArray& salt, std::uint32_t memoryKiB,
                            std::uint32_t iterations, int outputBytes) {
    QByteArray key(outputBytes, Qt::Uninitialized);
    const int rc = argon2id_hash_raw(iterations, memoryKiB, 1, password.constData(),
                                     static_cast<std::size_t>(password.size()), salt.constData(),
                                     static_cast<std::size_t>(salt.size()), key.data(),
                                     static_cast<std::size_t>(key.size()));
    if (rc != ARGON2_OK)
        throw std::runtime_error(std::string("Argon2id: ") + argon2_error_message(rc));
    return key;
}

} // namespace velkaris
