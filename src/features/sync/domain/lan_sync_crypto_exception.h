#pragma once

// A Wi-Fi channel record that cannot be opened: "payload_too_short" (less
// than nonce, tag and one byte) or "auth_failed" (wrong key, altered bytes, a
// record of the wrong sender or out of sequence).

#include <QString>

#include <stdexcept>

namespace velkaris {

class LanSyncCryptoException : public std::runtime_error {
public:
    explicit LanSyncCryptoException(const QString& code) : std::runtime_error(code.toStdString()), m_code(code) {}
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

} // namespace velkaris
