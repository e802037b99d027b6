/*
 * Converts one tag row to and from a JSON object holding its id and name, both required on
 * reading.
 */
#include "core/backup/backup_tag.h"

#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/json_fields.h"

namespace velkaris {

void BackupTag::writeJson(CanonicalJsonWriter& out) const {
    out.beginObject().member(u"id", id).member(u"name", name).endObject();
}

BackupTag BackupTag::fromJson(const nlohmann::ordered_json& json) {
    return {JsonFields::requireInt(json, "id"), JsonFields::requireText(json, "name")};
}

} // namespace velkaris
