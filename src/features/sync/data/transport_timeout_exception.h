#pragma once

// A wait on remote storage that ran out of time. The message names the step
// ("gdrive_list_indices").

#include <QString>

#include <stdexcept>

namespace velkaris {

class TransportTimeoutException : public std::runtime_error {
public:
    explicit TransportTimeoutException(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace velkaris
