#pragma once

// A demo CSV that cannot be read; its message is shown to the user as it is.

#include <stdexcept>

namespace velkaris {

class DemoCsvFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace velkaris
