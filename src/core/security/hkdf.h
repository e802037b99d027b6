#pragma once

#include <QByteArray>

namespace velkaris {

class Hkdf {
public:
    // HKDF-SHA256 (extract and expand) of `inputKey` under `salt` and `info`,
    // `length` bytes. Throws std::runtime_error when OpenSSL fails.
    static QByteArray sha256(const QByteArray& inputKey, const QByteArray& salt, const QByteArray& info, int length);
};

} // namespace velkaris
