#pragma once

// One entry row of a backup or sync bundle, root or revision. Ids are the
// writer's database ids and only tie the rows of one bundle together.

#include "shared/utils/instant.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace velkaris {

class CanonicalJsonWriter;

struct BackupEntry {
    std::int64_t id = 0;
    std::optional<QString> uuid;
    std::optional<QString> title;
    QString content;
    QString metadata;
    QString source;
    Instant createdAt;
    Instant updatedAt;
    // Null for a root; the root's id (within the bundle) for a revision.
    std::optional<std::int64_t> derivedFromEntryId;

    // {"id","uuid" (only when set),"title" (null when none),"content",
    //  "metadata","source","createdAt","updatedAt","derivedFromEntryId"}
    void writeJson(CanonicalJsonWriter& out) const;
    QByteArray toJson() const;
    // Throws JsonFormatException on a missing or wrongly typed member.
    static BackupEntry fromJson(const nlohmann::ordered_json& json);

    bool operator==(const BackupEntry&) const = default;
};

} // namespace velkaris
