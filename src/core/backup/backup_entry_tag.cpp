/*
 * Converts one entry-tag link to and from a JSON object with two integer members, both required on
 * reading.
 */
#include "core/backup/backup_entry_tag.h"

#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/json_fields.h"

namespace velkaris {

void BackupEntryTag::writeJson(CanonicalJsonWriter& out) const {
    out.beginObject().member(u"entryId", entryId).member(u"tagId", tagId).endObject();
}

BackupEntryTag BackupEntryTag::fromJson(const nlohmann::ordered_json& json) {
    // Filled by position, so the order must match the struct's fields.
    return {JsonFields::requireInt(json, "entryId"), JsonFields::requireInt(json, "tagId")};
}

} // namespace velkaris
