#pragma once

// A failure of the Wi-Fi connection itself: "closed" (the peer or this side
// ended it), "expected_file_meta" (a file frame without its listing first),
// or the system's text of a socket error.

#include <QString>

#include <stdexcept>

namespace velkaris {

class LanSocketException : public std::runtime_error {
public:
    explicit LanSocketException(const QString& code) : std::runtime_error(code.toStdString()), m_code(code) {}
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

} // namespace velkaris
