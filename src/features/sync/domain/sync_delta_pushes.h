#pragma once

// The delta files of a listing gathered by the push that wrote them (same
// device, same export base; see OwnDeltaPruning::exportBase), each push's
// files in chunk order. A note whose files did not fit one chunk is spread
// over consecutive chunks of one push, and its revision follows its root:
// a pull that takes a push's chunks in this order meets every note whole and
// every root before its revision, whatever order the medium lists them in.

#include "features/sync/domain/sync_file_meta.h"

#include <QString>

#include <vector>

namespace velkaris {

class SyncDeltaPushes {
public:
    // The 1-based chunk number a file name carries ("_c<n>of<count>" before
    // the extension); 1 for a file of a single-chunk push.
    static int chunkNumberOf(const QString& fileName);

    // The pushes of the listing, in the order each push first appears; the
    // files of each by ascending chunk number (equal numbers keep listing order).
    static std::vector<std::vector<SyncFileMeta>> group(const std::vector<SyncFileMeta>& files);

    // Every file, newest push first (by the latest export time among its
    // files; equal times by the export base, descending), each push in chunk
    // order.
    static std::vector<SyncFileMeta> newestPushFirst(const std::vector<SyncFileMeta>& files);
};

} // namespace velkaris
