#pragma once

// The delta files the sync engine prepared for a Wi-Fi peer, as the
// transport receives them: the encrypted chunks in order, the number of
// entries they carry and the newest change among those entries (none when
// nothing was collected).

#include "features/sync/domain/prepared_outbound.h"

namespace velkaris {

struct LanHostPreparedOutbound {
    std::vector<LanOutboundBlob> blobs;
    int entryCount = 0;
    std::optional<Instant> newestUpdatedAt;
};

} // namespace velkaris
