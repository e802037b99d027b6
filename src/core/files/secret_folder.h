#pragma once

#include <QString>

namespace velkaris {

// A folder that holds secrets: created with its missing parents and kept at
// mode 0700 so that no other user can list or open what it holds.
class SecretFolder {
public:
    // Returns the path. Throws std::runtime_error when the folder cannot be
    // created or restricted.
    static QString ensure(const QString& path);
};

} // namespace velkaris
