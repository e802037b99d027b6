#pragma once

// A proof hash that is not the 32 bytes the registry contract takes.

#include <stdexcept>

namespace velkaris {

class ProofHashFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

} // namespace velkaris
