#pragma once

#include <QByteArray>

namespace velkaris {

class Pbkdf2 {
public:
    // PBKDF2-HMAC-SHA256 of `password` under `salt`. Slow by design: run it on
    // a worker, never on the interface thread. Throws std::runtime_error when
    // OpenSSL fails.
    static QByteArray sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);
    // The same with HMAC-SHA512 (the seed of a recovery phrase).
    static QByteArray sha512(const QByteArray& password, const QByteArray& salt, int iterations, int length);
};

} // namespace velkaris
