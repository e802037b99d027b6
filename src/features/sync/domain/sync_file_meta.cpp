/*
 * Turns one sync file's record into JSON and back. writeJson appends the object to a writer the
 * caller owns, so the same form can sit inside a larger document, and toJson wraps it for use on
 * its own. fromJson reads the parsed object back through the shared field helpers. An unset remote
 * id or an empty fingerprint list is left out on writing, and a missing member reads back as that
 * same unset or empty value.
 */
#include "features/sync/domain/sync_file_meta.h"

#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/iso_utc_text.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

namespace velkaris {

void SyncFileMeta::writeJson(CanonicalJsonWriter& out) const {
    out.beginObject()
        .member(u"fileName", fileName)
        .member(u"sha256", sha256)
        .member(u"deviceId", deviceId)
        .member(u"exportedAt", IsoUtcText::format(exportedAt))
        .member(u"byteLength", byteLength);
    if (remoteFileId)
        out.member(u"remoteFileId", *remoteFileId);
    if (!fingerprints.isEmpty()) {
        out.key(u"fingerprints").beginArray();
        for (const QString& fp : fingerprints)
            out.value(fp);
        out.endArray();
    }
    out.endObject();
}

QByteArray SyncFileMeta::toJson() const {
    CanonicalJsonWriter out(256 + fingerprints.size() * 68);
    writeJson(out);
    return out.take();
}

SyncFileMeta SyncFileMeta::fromJson(const nlohmann::ordered_json& json) {
    SyncFileMeta meta;
    meta.fileName = JsonFields::requireText(json, "fileName");
    meta.sha256 = JsonFields::requireText(json, "sha256");
    meta.deviceId = JsonFields::requireText(json, "deviceId");
    meta.exportedAt = JsonFields::requireInstant(json, "exportedAt");
    meta.byteLength = JsonFields::requireInt(json, "byteLength");
    meta.remoteFileId = JsonFields::optionalText(json, "remoteFileId");
    // A missing or null member leaves the list empty, but one of another kind throws, so a
    // malformed record is not mistaken for a listing that knows no fingerprints.
    if (const auto* fps = JsonFields::find(json, "fingerprints"); fps && !fps->is_null()) {
        if (!fps->is_array())
            throw JsonFormatException("member \"fingerprints\" is not an array");
        meta.fingerprints.reserve(static_cast<qsizetype>(fps->size()));
        for (const auto& item : *fps)
            meta.fingerprints.append(JsonFields::anyAsText(item));
    }
    return meta;
}

} // namespace velkaris
