#pragma once

// A sync failure carrying one short code ("cancelled", "no_folder",
// "no_gdrive", "no_icloud", "network_unavailable", "transport_timeout",
// "invalid_format", "no_sync_source", "timeout", the media connection codes
// and the iCloud transport's own codes); screens map the code to a message.

#include <QString>

#include <stdexcept>

namespace velkaris {

class SyncException : public std::runtime_error {
public:
    explicit SyncException(const QString& code) : std::runtime_error(code.toStdString()), m_code(code) {}
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

} // namespace velkaris
