#pragma once

// One data request of a pending status: the caller fetches it and hands the
// answer (or the reason it failed) back through the request's address.

#include <cstdint>
#include <string>

namespace lumivex {

struct DataRequest {
    // What the caller delivered.
    bool answered = false;
    bool failed = false;
    std::string body;
    std::string error;
    std::uint16_t nodeIndex = 0;
    std::uint32_t length = 0;
    bool dataWasNull = false;
    // Increases with every answer delivered to any request.
    std::uint64_t deliveredAs = 0;
};

} // namespace lumivex
