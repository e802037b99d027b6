#pragma once

// A failure of the Google sign-in, carrying a short code ("not_signed_in",
// "not_configured", "apple_client_missing").

#include <QString>

#include <stdexcept>

namespace velkaris {

class GDriveAuthException : public std::runtime_error {
public:
    explicit GDriveAuthException(const QString& code)
        : std::runtime_error(code.toStdString()), m_code(code) {}
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

} // namespace velkaris
