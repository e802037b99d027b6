#pragma once

// A backup export that could not be made, with a short code. The only code is
// "empty": the collected bundle holds no entries (nothing was written).

#include <QString>

#include <stdexcept>

namespace velkaris {

class BackupExportException : public std::runtime_error {
public:
    static inline const QString kEmpty = QStringLiteral("empty");

    explicit BackupExportException(const QString& code)
        : std::runtime_error(code.toStdString()), m_code(code) {}
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

} // namespace velkaris
