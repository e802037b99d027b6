#pragma once

// A file that opened with the password but holds no backup (a sync file, for
// instance). The only code is "invalid_format".

#include <QString>

#include <stdexcept>

namespace velkaris {

class BackupImportException : public std::runtime_error {
public:
    static inline const QString kInvalidFormat = QStringLiteral("invalid_format");

    explicit BackupImportException(const QString& code)
        : std::runtime_error(code.toStdString()), m_code(code) {}
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

} // namespace velkaris
