#pragma once

// A sync file whose decrypted content is not what its reader expects. Its
// text is its code alone; the only code is "invalid_format".

#include <stdexcept>
#include <string>

namespace velkaris {

class SyncCodecException : public std::runtime_error {
public:
    explicit SyncCodecException(const std::string& code) : std::runtime_error(code) {}
    std::string code() const { return what(); }
};

} // namespace velkaris
