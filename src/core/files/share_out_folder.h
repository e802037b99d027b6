#pragma once

// The per-user folder under the temporary location that files handed to the
// share sheet are written into. The temporary location is shared by every
// user of the machine, so the folder is made private (0700) and used only
// when it is a real folder of this user, never through a link someone else
// could have left there. Its content is removed at each start: nothing in it
// outlives the run that shared it for long.

#include "core/files/app_directories.h"

#include <QString>

namespace velkaris {

class ShareOutFolder {
public:
    // "<temporary>/velkaris-share-<user id>".
    static QString pathFor(const AppDirectories& dirs);
    // Makes the folder when missing and returns its path; throws a
    // std::runtime_error when it cannot be made private to this user.
    static QString prepare(const AppDirectories& dirs);
    // Removes everything inside the folder; a folder that is not this
    // user's own is left alone. Returns whether the folder is empty after.
    static bool empty(const AppDirectories& dirs);
};

} // namespace velkaris
