#pragma once

// The listing record of one sync file, as transports list them, the push
// reports what it wrote and the direct Wi-Fi manifest carries them.

#include "shared/utils/instant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace velkaris {

class CanonicalJsonWriter;

struct SyncFileMeta {
    QString fileName;
    // Lower-case hex SHA-256 of the stored (encrypted) bytes; empty when the
    // listing cannot tell.
    QString sha256;
    QString deviceId;
    // The export time, or the modification time where that is all a listing has.
    Instant exportedAt;
    std::int64_t byteLength = 0;
    std::optional<QString> remoteFileId;
    // The fingerprints the file carries, when the listing knows them.
    QStringList fingerprints;

    // {"fileName","sha256","deviceId","exportedAt","byteLength",
    //  "remoteFileId" (only when set),"fingerprints" (only when not empty)}
    void writeJson(CanonicalJsonWriter& out) const;
    QByteArray toJson() const;
    // Throws JsonFormatException when one of the first five is missing or
    // wrongly typed.
    static SyncFileMeta fromJson(const nlohmann::ordered_json& json);

    bool operator==(const SyncFileMeta&) const = default;
};

} // namespace velkaris
