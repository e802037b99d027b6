/*
 * Writes a device's index as JSON and reads it back, with small helpers carrying the uuid maps and
 * text lists across. Both directions turn on the version: the maps are written only above version
 * 1, and reading keeps them only when the version is above 1 and an entries object is present. An
 * index whose entries map is empty is written without that member, so it reads back as version 1.
 */
#include "features/sync/domain/sync_index.h"

#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/iso_utc_text.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

#include <algorithm>

namespace velkaris {

namespace sync_index_detail {

void writeMap(CanonicalJsonWriter& out, QStringView key, const OrderedStringMap& map) {
    out.key(key).beginObject();
    for (const auto& [k, v] : map)
        out.member(k, v);
    out.endObject();
}

// Iterator keys exist only for JSON objects, so fromJson checks is_object before each call.
OrderedStringMap readMap(const nlohmann::ordered_json& object) {
    OrderedStringMap map;
    map.reserve(static_cast<qsizetype>(object.size()));
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(QString::fromStdString(it.key()), JsonFields::anyAsText(it.value()));
    return map;
}

QStringList readTexts(const nlohmann::ordered_json& array) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(array.size()));
    for (const auto& item : array)
        out.append(JsonFields::anyAsText(item));
    return out;
}

} // namespace sync_index_detail

QByteArray SyncIndex::toJson() const {
    CanonicalJsonWriter out(256 + (entryFingerprints.size() + entries.size() * 2) * 72);
    out.beginObject()
        .member(u"format", formatName)
        .member(u"version", version)
        .member(u"updatedAt", IsoUtcText::format(updatedAt));
    if (version > 1 && !entries.isEmpty())
        sync_index_detail::writeMap(out, u"entries", entries);
    if (version > 1 && !attachmentDigests.isEmpty())
        sync_index_detail::writeMap(out, u"attachmentDigests", attachmentDigests);
    out.key(u"entryFingerprints").beginArray();
    for (const QString& fp : entryFingerprints)
        out.value(fp);
    out.endArray().endObject();
    return out.take();
}

SyncIndex SyncIndex::fromJson(const nlohmann::ordered_json& json) {
    const auto* format = JsonFields::find(json, "format");
    // The kind is tested before get_ref, which would throw the JSON library's own type error on a
    // non-string instead of JsonFormatException.
    if (!format || !format->is_string() || format->get_ref<const std::string&>() != "sync_index")
        throw JsonFormatException("invalid sync index format");
    SyncIndex index;
    // A missing version counts as 1, so any maps in such a file are ignored.
    const std::int64_t version = JsonFields::optionalInt(json, "version").value_or(1);
    index.updatedAt = JsonFields::requireInstant(json, "updatedAt");
    const auto* entries = JsonFields::find(json, "entries");
    const auto* fingerprints = JsonFields::find(json, "entryFingerprints");
    const bool hasFingerprints = fingerprints && fingerprints->is_array();
    if (version > 1 && entries && entries->is_object()) {
        index.entries = sync_index_detail::readMap(*entries);
        const auto* digests = JsonFields::find(json, "attachmentDigests");
        if (digests && digests->is_object())
            index.attachmentDigests = sync_index_detail::readMap(*digests);
        if (hasFingerprints) {
            index.entryFingerprints = sync_index_detail::readTexts(*fingerprints);
        } else {
            // Without a list, the entries' own fingerprints stand in: {u1: "b", u2: "a"} gives
            // "b", "a" here and "a", "b" after the sort. Two entries sharing a fingerprint leave
            // it in the list twice.
            for (const auto& [uuid, fp] : index.entries)
                index.entryFingerprints.append(fp);
        }
        // operator== compares the list by position, so sorting lets two files with the same
        // fingerprints in different order read as equal.
        std::sort(index.entryFingerprints.begin(), index.entryFingerprints.end());
        index.version = version;
    } else {
        if (hasFingerprints)
            index.entryFingerprints = sync_index_detail::readTexts(*fingerprints);
        // The struct starts out at currentVersion, so the 1 has to be set explicitly; toJson then
        // writes no maps for this index.
        index.version = 1;
    }
    return index;
}

} // namespace velkaris
