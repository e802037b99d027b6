#pragma once

// A value of the wrong JSON type inside a topics payload (a number where a
// text belongs, a "v" given as text). It rejects the whole payload text, not
// only the topic or member that holds it.

#include <stdexcept>

namespace velkaris {

class TopicsSyncFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace velkaris
