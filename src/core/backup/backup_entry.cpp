/*
 * Converts one entry row to and from JSON. writeJson() adds the object to a writer that may
 * already be inside a larger text, while toJson() gives it a writer of its own. Unset values
 * differ on output: no uuid means no member, but no derivedFromEntryId means an explicit null.
 */
#include "core/backup/backup_entry.h"

#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/iso_utc_text.h"
#include "shared/utils/json_fields.h"

namespace velkaris {

void BackupEntry::writeJson(CanonicalJsonWriter& out) const {
    out.beginObject().member(u"id", id);
    if (uuid)
        out.member(u"uuid", *uuid);
    out.member(u"title", title)
        .member(u"content", content)
        .member(u"metadata", metadata)
        .member(u"source", source)
        .member(u"createdAt", IsoUtcText::format(createdAt))
        .member(u"updatedAt", IsoUtcText::format(updatedAt))
        .key(u"derivedFromEntryId");
    if (derivedFromEntryId)
        out.value(*derivedFromEntryId);
    else
        out.null();
    out.endObject();
}

QByteArray BackupEntry::toJson() const {
    // Initial capacity with half as much again for escapes and multi-byte text: 1000 characters
    // give 256 + 1500 = 1756 bytes.
    CanonicalJsonWriter out(256 + (content.size() + metadata.size()) * 3 / 2);
    writeJson(out);
    return out.take();
}

BackupEntry BackupEntry::fromJson(const nlohmann::ordered_json& json) {
    BackupEntry e;
    e.id = JsonFields::requireInt(json, "id");
    e.uuid = JsonFields::optionalText(json, "uuid");
    e.title = JsonFields::optionalText(json, "title");
    e.content = JsonFields::requireText(json, "content");
    // Absent metadata and source become empty strings, whereas uuid and title stay unset.
    e.metadata = JsonFields::optionalText(json, "metadata").value_or(QString());
    e.source = JsonFields::optionalText(json, "source").value_or(QString());
    e.createdAt = JsonFields::requireInstant(json, "createdAt");
    e.updatedAt = JsonFields::requireInstant(json, "updatedAt");
    e.derivedFromEntryId = JsonFields::optionalInt(json, "derivedFromEntryId");
    return e;
}

} // namespace velkaris
