#pragma once

// The one failure of the backup and sync file container. Its message is an
// English text; callers treat every one alike, as a wrong password or a
// damaged file, and say so in their own words.

#include <stdexcept>
#include <string>

namespace velkaris {

class TarvoFormatException : public std::runtime_error {
public:
    explicit TarvoFormatException(const std::string& message) : std::runtime_error(message) {}
};

} // namespace velkaris
