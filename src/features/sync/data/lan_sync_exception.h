#pragma once

// A failure of a Wi-Fi session, carrying a short code: the transport's own
// ("session_expired", "connect_timeout", "connect_failed", "pairing_failed",
// "invalid_catalog", "invalid_manifest", "file_name_mismatch",
// "expected_done" or the peer's error code), and "cancelled" or "closed" when
// the session was cancelled or its connection lost.

#include <QString>

#include <stdexcept>

namespace velkaris {

class LanSyncException : public std::runtime_error {
public:
    explicit LanSyncException(const QString& code) : std::runtime_error(code.toStdString()), m_code(code) {}
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

} // namespace velkaris
