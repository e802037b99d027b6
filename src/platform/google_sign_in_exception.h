#pragma once

// A failure of the platform's Google sign-in: a short code ("canceled" when
// the user declined or closed the sign-in, "interrupted" when no answer came
// back in time, "client_configuration_error", "unknown_error") and the
// description the sign-in gave, if any. The text form carries both, so that
// callers can recognise known set-up failures in it.

#include <QString>

#include <stdexcept>

namespace velkaris {

class GoogleSignInException : public std::runtime_error {
public:
    GoogleSignInException(const QString& code, const QString& description = QString())
        : std::runtime_error((QStringLiteral("GoogleSignInException(%1)").arg(code) +
                              (description.isEmpty() ? QString() : QStringLiteral(": ") + description))
                                 .toStdString()),
          m_code(code), m_description(description) {}
    const QString& code() const { return m_code; }
    // Empty when the sign-in gave none.
    const QString& description() const { return m_description; }

private:
    QString m_code;
    QString m_description;
};

} // namespace velkaris
