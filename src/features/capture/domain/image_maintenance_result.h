#pragma once

#include <QtGlobal>

namespace velkaris {

// What one picture optimisation run did. A stored file that several rows
// share counts once among the files.
struct ImageMaintenanceResult {
    int entriesScanned = 0;    // distinct entry ids among the picture rows
    int imageRows = 0;         // picture rows in the database
    int imageFilesScanned = 0; // distinct stored files
    int filesUpdated = 0;
    int filesAlreadyOptimal = 0;
    int filesFailed = 0;
    qint64 bytesBefore = 0; // of the updated files
    qint64 bytesAfter = 0;  // of their replacements

    bool operator==(const ImageMaintenanceResult&) const = default;
};

} // namespace velkaris
