#pragma once

// Thrown by a merge whose cancellation test answered true at one of its pauses;
// everything committed before that pause stays.

#include <exception>

namespace velkaris {

class SyncCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

} // namespace velkaris
