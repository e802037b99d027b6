#pragma once

// Replaces a file atomically: the bytes go to a temporary file beside it, are
// flushed to disk, and the temporary file is renamed over the target. A write
// that fails or is cut short leaves the previous file as it was.

#include <QByteArray>
#include <QString>

namespace velkaris {

class AtomicFile {
public:
    // `mode` is the permission of the new file (0600 for secrets). Creates the
    // parent folder when missing. Returns false on any failure.
    static bool write(const QString& path, const QByteArray& bytes, int mode = 0644);
    // The same, except that the new name may still be lost to a power loss
    // until `syncFolder` runs for the folder (the bytes are on the disk before
    // the name appears): for several files whose names become durable
    // together.
    static bool writeNamingLater(const QString& path, const QByteArray& bytes, int mode = 0644);
    // Makes the names written into `folder` durable. False on failure.
    static bool syncFolder(const QString& folder);
};

} // namespace velkaris
