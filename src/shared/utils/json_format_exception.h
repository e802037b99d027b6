#pragma once

// A JSON document that is not in the shape its reader requires: a missing or
// wrongly typed member, a date-time that does not parse, text that is not
// JSON at all. Readers of outside input fail with it and return nothing.

#include <stdexcept>
#include <string>

namespace velkaris {

class JsonFormatException : public std::runtime_error {
public:
    explicit JsonFormatException(const std::string& message) : std::runtime_error(message) {}
};

} // namespace velkaris
