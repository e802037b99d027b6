#pragma once

// The comparison rules of a sync plan. They are deliberately not mirror
// images: a pull takes a peer's differing version of an entry only when this
// device lacks that fingerprint altogether, while a push offers the local
// version whenever a peer's version of the uuid differs.

#include "features/sync/domain/entry_catalog.h"
#include "features/sync/domain/peer_sync_catalog.h"
#include "features/sync/domain/sync_file_meta.h"

#include <QSet>

#include <vector>

namespace velkaris {

class SyncPlanRules {
public:
    // What to fetch from the peers.
    static OrderedStringSet diffPullFingerprints(const EntryCatalog& local, const PeerSyncCatalog& peers);
    // What at least one peer lacks.
    static OrderedStringSet diffPushFingerprints(const EntryCatalog& local, const PeerSyncCatalog& peers);
    static OrderedStringSet diffPushAgainstPeer(const EntryCatalog& local, const EntryCatalog& peer);
    // The first set without the second, order kept; the first itself when
    // either is empty.
    static OrderedStringSet excludeAbsorbedPullFingerprints(const OrderedStringSet& fingerprints,
                                                            const QSet<QString>& leaveOut);
    // The absorbed fingerprints the pull still leaves out: all but those a
    // peer holds as its version of a note this device holds in another
    // version. Such a peer version may be newer and merely look like one
    // absorbed before (a note restored from the trash has its pre-trash
    // fingerprint again); the pull then takes only files it has not merged.
    static QSet<QString> absorbedStillLeftOut(const QSet<QString>& absorbed, const EntryCatalog& local,
                                              const PeerSyncCatalog& peers);
    // Published fingerprints offered again because no own delta file lists
    // them any more.
    static OrderedStringSet includeUncoveredPublishedPushes(const OrderedStringSet& push,
                                                            const std::vector<SyncFileMeta>& ownDeltas,
                                                            const OrderedStringSet& candidates);
};

} // namespace velkaris
