#pragma once

// What one Wi-Fi session moved: the delta files received from the peer with
// the listing records the peer announced for them, in the order they
// arrived; how many files this side sent; and the entry count of this side's
// outbound preparation (sent or not).

#include "features/sync/domain/sync_file_meta.h"

#include <QByteArray>

#include <vector>

namespace velkaris {

struct LanReceivedBlob {
    SyncFileMeta meta;
    QByteArray bytes;
};

struct LanSyncSessionResult {
    std::vector<LanReceivedBlob> receivedBlobs;
    int sentFileCount = 0;
    int outboundEntryCount = 0;
};

} // namespace velkaris
