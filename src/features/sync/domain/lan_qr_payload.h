#pragma once

// What a Wi-Fi host shows as its pairing code and a client scans: where to
// connect, which session, the secret both sides derive the channel key from,
// who the host is and until when the code is good. The sync engine passes it
// from the scan to the transport unchanged.

#include "shared/utils/instant.h"

#include <QString>

namespace velkaris {

struct LanQrPayload {
    QString host;
    int port = 0;
    QString sessionId;
    // Never logged or stored: whoever holds it can join the session.
    QString pairingSecret;
    QString deviceId;
    QString deviceLabel;
    Instant expiresAt;

    bool isExpired(Instant now) const { return now > expiresAt; }
    bool operator==(const LanQrPayload&) const = default;
};

} // namespace velkaris
