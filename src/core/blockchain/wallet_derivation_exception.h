#pragma once

#include <QString>

#include <stdexcept>

namespace velkaris {

// A wallet key could not be derived from a signature or read from a backup
// text; the text form is the message.
class WalletDerivationException : public std::runtime_error {
public:
    explicit WalletDerivationException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace velkaris
