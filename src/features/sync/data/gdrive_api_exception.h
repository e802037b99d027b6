#pragma once

// Drive answered a request with an error status. The message is the one of
// Drive's error body ("File not found: 1a2b."), else the status line's text.

#include <QString>

#include <stdexcept>

namespace velkaris {

class GDriveApiException : public std::runtime_error {
public:
    GDriveApiException(int status, const QString& message)
        : std::runtime_error(QStringLiteral("Drive API error %1: %2").arg(status).arg(message).toStdString()),
          m_status(status), m_message(message) {}
    int status() const { return m_status; }
    const QString& message() const { return m_message; }

private:
    int m_status;
    QString m_message;
};

} // namespace velkaris
