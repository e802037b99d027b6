#pragma once

#include <QString>

#include <stdexcept>

namespace velkaris {

// A bundler answered with an error or an unexpected result; the text form is
// "BundlerException: " followed by the message.
class BundlerException : public std::runtime_error {
public:
    explicit BundlerException(const QString& message)
        : std::runtime_error((QStringLiteral("BundlerException: ") + message).toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace velkaris
