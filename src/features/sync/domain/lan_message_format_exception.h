#pragma once

// Bytes on the Wi-Fi channel that are not a message at all: a frame longer
// than the channel allows at this point, a message that is not UTF-8 or not
// JSON. A host treats it as a failed attempt and keeps listening.

#include <QString>

#include <stdexcept>

namespace velkaris {

class LanMessageFormatException : public std::runtime_error {
public:
    explicit LanMessageFormatException(const QString& code)
        : std::runtime_error(code.toStdString()), m_code(code) {}
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

} // namespace velkaris
