#pragma once

// The payload of a delta file: one chunk of one push, the bundle rows of the
// chunk with the fingerprints they carry. Writers write format version 2.

#include "core/backup/backup_bundle.h"
#include "shared/utils/instant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace velkaris {

struct SyncDelta {
    static constexpr char16_t formatName[] = u"velkaris-sync-delta";
    static constexpr std::int64_t currentFormatVersion = 2;

    QString deviceId;
    Instant exportedAt; // shared by every chunk of one push
    QString appVersion;
    std::optional<Instant> sinceCursor; // carried, never acted on
    BackupBundle bundle;
    // Fingerprints of the chunk's own entry rows, sorted ascending.
    QStringList entryFingerprints;
    std::int64_t chunkIndex = 0;
    std::int64_t chunkCount = 1;
    std::int64_t formatVersion = currentFormatVersion;

    // {"format","formatVersion","deviceId","exportedAt","appVersion",
    //  "sinceCursor" (when set),"entryFingerprints" (above version 1, when
    //  not empty),"chunkIndex","chunkCount" (above version 1, with 2 chunks
    //  or more),"entries","tags","entryTags","attachments","entryProofs"}.
    // The bundle's head is not written: the delta's own members stand for it.
    QByteArray toJson() const;
    // "format" is the codec's to check. Throws JsonFormatException on a
    // missing "deviceId", "exportedAt" or row list, or a malformed row.
    static SyncDelta fromJson(const nlohmann::ordered_json& json);

    // device "_" time (":" as "-") ["_c" n "of" count] ".tarvodelta"
    QString fileName() const;
    static QString fileNameFor(const QString& deviceId, Instant exportedAt, std::int64_t chunkIndex,
                               std::int64_t chunkCount);
    // The writer's device id read back from a delta file name: the text
    // before the first "_", or "unknown" when no "_" follows the first character.
    static QString deviceIdFromFileName(const QString& fileName);

    bool operator==(const SyncDelta&) const = default;
};

} // namespace velkaris
