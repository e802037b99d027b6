#pragma once

// A share map that cannot be read: one of its text keys holds something other
// than a text.

#include <QString>

#include <stdexcept>

namespace velkaris {

class SharePayloadFormatException : public std::runtime_error {
public:
    explicit SharePayloadFormatException(const QString& key)
        : std::runtime_error(QStringLiteral("share key \"%1\" does not hold a text").arg(key).toStdString()),
          m_key(key) {}
    const QString& key() const { return m_key; }

private:
    QString m_key;
};

} // namespace velkaris
