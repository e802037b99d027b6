#pragma once

// A channel call that no native handler answered: the platform has no native
// side for the channel. Callers treat it as "nothing there", not as an error.

#include <QString>

#include <stdexcept>

namespace velkaris {

class MissingChannelHandlerException : public std::runtime_error {
public:
    MissingChannelHandlerException(const QString& method, const QString& channel)
        : std::runtime_error(QStringLiteral("No implementation found for method %1 on channel %2")
                                 .arg(method, channel)
                                 .toStdString()) {}
};

} // namespace velkaris
