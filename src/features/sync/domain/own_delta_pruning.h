#pragma once

// Which of this device's delta files are no longer needed. A push is
// superseded when everything it still carries that is alive here is carried
// by newer complete pushes, or when nothing it carries is alive any more; a
// push with a missing chunk never covers older ones; the files the current
// run wrote are never superseded; and deletion runs oldest first, so a delete
// budget spares the newest.

#include "features/sync/domain/entry_catalog.h"
#include "features/sync/domain/sync_file_meta.h"

#include <QSet>
#include <QString>

#include <vector>

namespace velkaris {

class OwnDeltaPruning {
public:
    // The name without its extension (the text before the last "." unless
    // that dot is the first character) and without a chunk suffix
    // "_c<n>of<count>": all chunks of one push share it.
    static QString exportBase(const QString& fileName);

    // The listings to delete as superseded, oldest first. A group with a
    // record without fingerprints, or (with `manifestCap` of 1 or more) a
    // record listing `manifestCap` or more, is never deleted and covers
    // nothing: its list may be cut short.
    static std::vector<SyncFileMeta> selectObsoleteOwnDeltas(const QSet<QString>& liveFingerprints,
                                                             const std::vector<SyncFileMeta>& listings,
                                                             const QString& ownDeviceId,
                                                             const QSet<QString>& keepOwnDeltaFileNames,
                                                             int manifestCap = 0);

    // True for an empty list; false without peers; otherwise whether every
    // peer holds every fingerprint.
    static bool peersCoverAllFingerprints(const std::vector<EntryCatalog>& peers,
                                          const QStringList& fingerprints);
};

} // namespace velkaris
