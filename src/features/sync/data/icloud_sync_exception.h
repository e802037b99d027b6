#pragma once

// A failure of the iCloud transport, carrying a short code
// ("icloud_file_pending", "container_unavailable") that the sync service
// copies into its own failure.

#include <QString>

#include <stdexcept>

namespace velkaris {

class ICloudSyncException : public std::runtime_error {
public:
    explicit ICloudSyncException(const QString& code)
        : std::runtime_error(code.toStdString()), m_code(code) {}
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

} // namespace velkaris
