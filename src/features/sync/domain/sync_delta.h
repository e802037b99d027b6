#pragma once

// The payload of a delta file: one chunk of one push, the bundle rows of the
// chunk with the fingerprints of the notes they carry. Writers write format
// version 3: every chunk that carries an entry row carries all its tag links
// (version 2 sent them with the row's first chunk only). Readers of version 2
// read version 3 unchanged.

#include "core/backup/backup_bundle.h"
#include "features/sync/domain/merge_tag_links.h"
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
    static constexpr std::int64_t currentFormatVersion = 3;
    // The first version whose chunks carry every row's tag links.
    static constexpr std::int64_t linksWithEveryRowVersion = 3;

    QString deviceId;
    Instant exportedAt; // shared by every chunk of one push
    QString appVersion;
    std::optional<Instant> sinceCursor; // carried, never acted on
    BackupBundle bundle;
    // The catalog fingerprints of the notes whose rows the chunk carries
    // (what a peer's index lists and a pull asks for), sorted ascending; a
    // note split over several chunks is listed by each of them.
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

    // Whether a row without tag links has no tags (rather than links sent
    // with another chunk of its push).
    bool carriesEveryRowsTags() const { return formatVersion >= linksWithEveryRowVersion || chunkCount <= 1; }
    MergeTagLinks tagLinks() const {
        return carriesEveryRowsTags() ? MergeTagLinks::complete : MergeTagLinks::partial;
    }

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
