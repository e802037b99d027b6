#pragma once

// A failure of the Google Drive transport, carrying a short code
// ("file_not_found", "folder_create_failed").

#include <QString>

#include <stdexcept>

namespace velkaris {

class GDriveSyncException : public std::runtime_error {
public:
    explicit GDriveSyncException(const QString& code)
        : std::runtime_error(code.toStdString()), m_code(code) {}
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

} // namespace velkaris
