/*
 * Converts one proof row to and from JSON with a fixed set of members. Unset optional values are
 * written as null, which keeps the object's shape the same for each row, and are read back as
 * unset. Hashes, address and status travel as plain text.
 */
#include "core/backup/backup_entry_proof.h"

#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/iso_utc_text.h"
#include "shared/utils/json_fields.h"

namespace velkaris {

namespace backup_entry_proof_detail {

// Completes a preceding key() call. Something must be written even when v is empty, or the key
// would be left without a value.
void writeOptionalInt(CanonicalJsonWriter& out, const std::optional<std::int64_t>& v) {
    if (v)
        out.value(*v);
    else
        out.null();
}

} // namespace backup_entry_proof_detail

void BackupEntryProof::writeJson(CanonicalJsonWriter& out) const {
    out.beginObject()
        .member(u"id", id)
        .member(u"entryId", entryId)
        .member(u"contentHash", contentHash)
        .member(u"bindingHash", bindingHash)
        .member(u"canonicalVersion", canonicalVersion)
        .key(u"chainProofId");
    backup_entry_proof_detail::writeOptionalInt(out, chainProofId);
    out.key(u"chainId");
    backup_entry_proof_detail::writeOptionalInt(out, chainId);
    out.member(u"submitterAddress", submitterAddress)
        .member(u"userOpHash", userOpHash)
        .member(u"txHash", txHash)
        .key(u"registeredAt");
    // Handled apart from writeOptionalInt() because the instant must first be formatted as text.
    if (registeredAt)
        out.value(IsoUtcText::format(*registeredAt));
    else
        out.null();
    out.member(u"status", status).member(u"createdAt", IsoUtcText::format(createdAt)).endObject();
}

BackupEntryProof BackupEntryProof::fromJson(const nlohmann::ordered_json& json) {
    BackupEntryProof p;
    p.id = JsonFields::requireInt(json, "id");
    p.entryId = JsonFields::requireInt(json, "entryId");
    p.contentHash = JsonFields::requireText(json, "contentHash");
    p.bindingHash = JsonFields::requireText(json, "bindingHash");
    // A row without a version is read as version 1, the same as the field's default.
    p.canonicalVersion = JsonFields::optionalInt(json, "canonicalVersion").value_or(1);
    p.chainProofId = JsonFields::optionalInt(json, "chainProofId");
    p.chainId = JsonFields::optionalInt(json, "chainId");
    p.submitterAddress = JsonFields::requireText(json, "submitterAddress");
    p.userOpHash = JsonFields::optionalText(json, "userOpHash");
    p.txHash = JsonFields::optionalText(json, "txHash");
    p.registeredAt = JsonFields::optionalInstant(json, "registeredAt");
    p.status = JsonFields::requireText(json, "status");
    p.createdAt = JsonFields::requireInstant(json, "createdAt");
    return p;
}

} // namespace velkaris
