#pragma once

#include <QString>

#include <stdexcept>

namespace velkaris {

// The database file can be read neither with the key nor as plaintext (or the
// engine lacks its cipher). Carries the text shown to the user.
class DatabaseOpenException : public std::runtime_error {
public:
    explicit DatabaseOpenException(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace velkaris
