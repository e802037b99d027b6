#pragma once

// A duplicate merge that was refused before anything was written.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velkaris {

class DuplicateMergeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // Only roots take part in a merge: a revision belongs to its root, so it
    // can neither absorb that root (it would point at itself and vanish from
    // every list) nor be absorbed apart from it (the root would lose its
    // newest text).
    static DuplicateMergeError notARoot(std::int64_t id, std::int64_t rootId) {
        return DuplicateMergeError("Entry " + std::to_string(id) + " is a revision of entry " +
                                   std::to_string(rootId) + "; only root entries can be merged");
    }
};

} // namespace velkaris
