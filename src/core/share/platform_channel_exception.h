#pragma once

// The native side answered a channel call with an error: a short code, a
// message and optional details.

#include <QString>

#include <stdexcept>

namespace velkaris {

class PlatformChannelException : public std::runtime_error {
public:
    PlatformChannelException(QString code, QString message = QString())
        : std::runtime_error(describe(code, message).toStdString()), m_code(std::move(code)),
          m_message(std::move(message)) {}

    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }

private:
    static QString describe(const QString& code, const QString& message) {
        return message.isEmpty() ? QStringLiteral("PlatformException(%1)").arg(code)
                                 : QStringLiteral("PlatformException(%1, %2)").arg(code, message);
    }
    QString m_code;
    QString m_message;
};

} // namespace velkaris
