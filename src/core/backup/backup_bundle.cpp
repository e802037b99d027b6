/*
 * Writes a backup bundle as compact JSON and reads it back. toJson() sizes its buffer with
 * estimatedJsonBytes(), writes the head and hands the open object to writeRowLists(); fromJson()
 * mirrors this through readRowLists(). Two templates handle the row lists and rely only on a row
 * type's writeJson() and fromJson().
 */
#include "core/backup/backup_bundle.h"

#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/iso_utc_text.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

namespace velkaris {

namespace backup_bundle_detail {

template <class Row> void writeList(CanonicalJsonWriter& out, QStringView key, const std::vector<Row>& rows) {
    out.key(key).beginArray();
    for (const Row& row : rows)
        row.writeJson(out);
    out.endArray();
}

// Replaces the contents of rows with the parsed array, in array order. A bad element throws
// midway, leaving the rows read before it in place.
template <class Row>
void readList(const nlohmann::ordered_json& json, std::string_view key, std::vector<Row>& rows) {
    const auto& array = JsonFields::requireArray(json, key);
    rows.clear();
    rows.reserve(array.size());
    for (const auto& item : array) {
        // Row::fromJson() looks up members by name, so it is handed objects only.
        if (!item.is_object())
            throw JsonFormatException("an element of \"" + std::string(key) + "\" is not an object");
        rows.push_back(Row::fromJson(item));
    }
}

} // namespace backup_bundle_detail

// Fixed amounts stand for member names and short values, and entry text gets a quarter extra. An
// entry with 400 characters of text counts 240 + 400 * 5 / 4 = 740 bytes.
qsizetype BackupBundle::estimatedJsonBytes() const {
    qsizetype bytes = 256;
    for (const BackupEntry& e : entries)
        bytes +=
            240 + (e.content.size() + e.metadata.size() + e.source.size() + (e.title ? e.title->size() : 0)) *
                      5 / 4;
    bytes += static_cast<qsizetype>(tags.size()) * 48 + static_cast<qsizetype>(entryTags.size()) * 32 +
             static_cast<qsizetype>(entryProofs.size()) * 600;
    // Base64 is ASCII, so its size is already its byte count; file names count double to leave
    // room for multi-byte characters.
    for (const BackupAttachment& a : attachments)
        bytes +=
            256 + a.fileName.size() * 2 + a.relativePath.size() + (a.dataBase64 ? a.dataBase64->size() : 0);
    return bytes;
}

void BackupBundle::writeRowLists(CanonicalJsonWriter& out) const {
    backup_bundle_detail::writeList(out, u"entries", entries);
    backup_bundle_detail::writeList(out, u"tags", tags);
    backup_bundle_detail::writeList(out, u"entryTags", entryTags);
    backup_bundle_detail::writeList(out, u"attachments", attachments);
    backup_bundle_detail::writeList(out, u"entryProofs", entryProofs);
}

QByteArray BackupBundle::toJson() const {
    CanonicalJsonWriter out(estimatedJsonBytes());
    out.beginObject()
        .member(u"format", formatName)
        .member(u"formatVersion", formatVersion)
        .member(u"exportedAt", IsoUtcText::format(exportedAt))
        .member(u"appVersion", appVersion);
    writeRowLists(out);
    out.endObject();
    return out.take();
}

// Lists are replaced one after another, so an exception in a later list leaves the earlier ones in
// the bundle already changed. fromJson() fills a local bundle, which is discarded in that case.
void BackupBundle::readRowLists(const nlohmann::ordered_json& json, BackupBundle& bundle) {
    backup_bundle_detail::readList(json, "entries", bundle.entries);
    backup_bundle_detail::readList(json, "tags", bundle.tags);
    backup_bundle_detail::readList(json, "entryTags", bundle.entryTags);
    backup_bundle_detail::readList(json, "attachments", bundle.attachments);
    backup_bundle_detail::readList(json, "entryProofs", bundle.entryProofs);
}

BackupBundle BackupBundle::fromJson(const nlohmann::ordered_json& json) {
    BackupBundle bundle;
    bundle.formatVersion = JsonFields::requireInt(json, "formatVersion");
    bundle.exportedAt = JsonFields::requireInstant(json, "exportedAt");
    bundle.appVersion = JsonFields::optionalText(json, "appVersion").value_or(QString());
    readRowLists(json, bundle);
    return bundle;
}

} // namespace velkaris
