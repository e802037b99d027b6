#pragma once

// The payload of a device's index file: every fingerprint the device holds
// and, per entry uuid, the fingerprint and attachment digest of that entry's
// current version. Writers write version 2.

#include "shared/utils/instant.h"
#include "shared/utils/ordered_string_map.h"

#include <QByteArray>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace velkaris {

struct SyncIndex {
    static constexpr char16_t formatName[] = u"sync_index";
    static constexpr std::int64_t currentVersion = 2;

    Instant updatedAt;
    QStringList entryFingerprints;
    OrderedStringMap entries;           // uuid -> fingerprint
    OrderedStringMap attachmentDigests; // uuid -> digest, only entries with attachments
    std::int64_t version = currentVersion;

    // {"format","version","updatedAt","entries" and "attachmentDigests"
    //  (each only above version 1 and when not empty),"entryFingerprints"}
    QByteArray toJson() const;
    // Throws JsonFormatException: "invalid sync index format" for another
    // or missing "format", the member's own failure otherwise. A version-1
    // index, or a later one without an "entries" object, reads as version 1
    // with empty maps and its fingerprints in file order.
    static SyncIndex fromJson(const nlohmann::ordered_json& json);

    bool operator==(const SyncIndex&) const = default;
};

} // namespace velkaris
