#pragma once

// The verification library could not be opened, or lacks an export it must
// have. The verified call that needed it fails with this; the application
// goes on without proofs.

#include <QString>

#include <stdexcept>

namespace velkaris {

class NativeLibraryError : public std::runtime_error {
public:
    explicit NativeLibraryError(const QString& message)
        : std::runtime_error((QStringLiteral("NativeLibraryError: ") + message).toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace velkaris
