#pragma once

// The snapshot of the collection that a backup file carries and whose five
// row lists a sync delta carries: a small head and the rows of entries, tags,
// links, attachments and proofs. Lists keep the bundle's order; readers such
// as the fingerprint rely on it.

#include "core/backup/backup_attachment.h"
#include "core/backup/backup_entry.h"
#include "core/backup/backup_entry_proof.h"
#include "core/backup/backup_entry_tag.h"
#include "core/backup/backup_tag.h"
#include "shared/utils/instant.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <vector>

namespace velkaris {

class CanonicalJsonWriter;

struct BackupBundle {
    // The "format" text of a backup payload.
    static constexpr char16_t formatName[] = u"velkaris-backup";

    std::int64_t formatVersion = 1;
    Instant exportedAt;
    QString appVersion;
    std::vector<BackupEntry> entries;
    std::vector<BackupTag> tags;
    std::vector<BackupEntryTag> entryTags;
    std::vector<BackupAttachment> attachments;
    std::vector<BackupEntryProof> entryProofs;

    // {"format","formatVersion","exportedAt","appVersion","entries","tags",
    //  "entryTags","attachments","entryProofs"} as compact UTF-8.
    QByteArray toJson() const;
    // The five row arrays as members of an object the caller has opened.
    void writeRowLists(CanonicalJsonWriter& out) const;
    // Bytes the compact text will take, roughly; spares regrowing a long text.
    qsizetype estimatedJsonBytes() const;

    // Reads the head and the five lists; "format" is the caller's to check.
    // Throws JsonFormatException, and returns nothing, on any missing or
    // wrongly typed required value.
    static BackupBundle fromJson(const nlohmann::ordered_json& json);
    // The five lists of `json` into `bundle` (a sync delta reads them too).
    static void readRowLists(const nlohmann::ordered_json& json, BackupBundle& bundle);

    bool operator==(const BackupBundle&) const = default;
};

} // namespace velkaris
