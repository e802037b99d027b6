#pragma once

// A well-formed JSON message of the wrong shape: not an object, or without a
// text "type". Only a holder of the pairing secret can send one, so unlike a
// format error it ends a host.

#include <QString>

#include <stdexcept>

namespace velkaris {

class LanMessageTypeException : public std::runtime_error {
public:
    explicit LanMessageTypeException(const QString& what) : std::runtime_error(what.toStdString()) {}
};

} // namespace velkaris
