#pragma once

// What a Wi-Fi host shows as its pairing code and a client scans: where to
// connect, which session, the secret both sides derive the channel key from,
// who the host is and until when the code is good. The sync engine passes it
// from the scan to the transport unchanged.

#include "shared/utils/instant.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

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

    // Only this version is read; the code's text names it as "v".
    static constexpr int kVersion = 2;
    // How long a code stays good after the host made it.
    static constexpr int kLifetimeSeconds = 300;
    // The label of a host that has none.
    static QString defaultDeviceLabel() { return QStringLiteral("Velkaris"); }

    bool isExpired(Instant now) const { return now > expiresAt; }

    // {"v","host","port","sessionId","pairingSecret","deviceId","deviceLabel",
    //  "expiresAt"}: the text the code carries.
    QByteArray toJsonString() const;
    // A version-2 code's payload, or none for any other text (not JSON, not
    // an object, another version, a member missing or of the wrong type, a
    // date that does not parse, a port outside 0..65535).
    static std::optional<LanQrPayload> tryParse(const QString& text);
    // Throws JsonFormatException for a missing or wrongly typed member.
    static LanQrPayload fromJson(const nlohmann::ordered_json& json);

    bool operator==(const LanQrPayload&) const = default;
};

} // namespace velkaris
