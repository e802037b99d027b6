#pragma once

// The peers' catalogs read in one pass: the union of what they hold, and each
// peer's own catalog in reading order. Later peers' uuid mappings replace
// earlier ones in the unions.

#include "features/sync/domain/entry_catalog.h"

#include <vector>

namespace velkaris {

struct PeerSyncCatalog {
    OrderedStringSet fingerprints;
    OrderedStringMap entriesByUuid;
    int peerCount = 0;
    OrderedStringMap attachmentDigestsByUuid;
    std::vector<EntryCatalog> peers;

    // Appends one peer and merges it into the unions.
    void add(EntryCatalog peer) {
        for (const QString& fp : peer.fingerprints)
            fingerprints.insert(fp);
        for (const auto& [uuid, fp] : peer.entriesByUuid)
            entriesByUuid.insert(uuid, fp);
        for (const auto& [uuid, digest] : peer.attachmentDigestsByUuid)
            attachmentDigestsByUuid.insert(uuid, digest);
        peers.push_back(std::move(peer));
        peerCount = static_cast<int>(peers.size());
    }
};

} // namespace velkaris
