/*
 * Moves one attachment row between its struct and JSON while keeping the file data as base64 text.
 * fromJson() checks that text but does not decode it; decodedData() checks it again, since the
 * field is public and can be set without fromJson(), and only then decodes. Both rely on
 * isStrictBase64() and throw JsonFormatException on bad data.
 */
#include "core/backup/backup_attachment.h"

#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/iso_utc_text.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

namespace velkaris {

void BackupAttachment::writeJson(CanonicalJsonWriter& out) const {
    out.beginObject()
        .member(u"id", id)
        .member(u"entryId", entryId)
        .member(u"fileName", fileName)
        .member(u"relativePath", relativePath)
        .member(u"mimeType", mimeType)
        .member(u"kind", kind)
        .member(u"sizeBytes", sizeBytes)
        .member(u"createdAt", IsoUtcText::format(createdAt));
    // Left out entirely, not written as null, when the row has no bytes; fromJson() treats an
    // absent member and a null alike.
    if (dataBase64)
        out.key(u"dataBase64").utf8Value(*dataBase64);
    out.endObject();
}

// Finds the padding from the last two characters, then requires the rest to be in the alphabet.
// For "QQ==" the padding is 2 and two characters are checked; "Q===" also gets padding 2, so the
// loop meets a "=" and fails. Empty text passes.
bool BackupAttachment::isStrictBase64(QByteArrayView text) {
    const qsizetype n = text.size();
    if (n % 4 != 0)
        return false;
    qsizetype padding = 0;
    if (n > 0 && text[n - 1] == '=')
        padding = (n > 1 && text[n - 2] == '=') ? 2 : 1;
    for (qsizetype i = 0; i < n - padding; ++i) {
        const char c = text[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '+' || c == '/';
        if (!ok)
            return false;
    }
    return true;
}

BackupAttachment BackupAttachment::fromJson(const nlohmann::ordered_json& json) {
    BackupAttachment a;
    a.id = JsonFields::requireInt(json, "id");
    a.entryId = JsonFields::requireInt(json, "entryId");
    a.fileName = JsonFields::requireText(json, "fileName");
    a.relativePath = JsonFields::requireText(json, "relativePath");
    a.mimeType = JsonFields::optionalText(json, "mimeType").value_or(QString());
    a.kind = JsonFields::optionalText(json, "kind").value_or(QStringLiteral("other"));
    a.sizeBytes = JsonFields::optionalInt(json, "sizeBytes").value_or(0);
    a.createdAt = JsonFields::requireInstant(json, "createdAt");
    if (const auto* data = JsonFields::find(json, "dataBase64"); data && !data->is_null()) {
        if (!data->is_string())
            throw JsonFormatException("member \"dataBase64\" is not a text");
        const auto& s = data->get_ref<const std::string&>();
        // Copies the text out of the JSON tree, so the row does not depend on the tree's lifetime.
        QByteArray bytes(s.data(), static_cast<qsizetype>(s.size()));
        if (!isStrictBase64(bytes))
            throw JsonFormatException("member \"dataBase64\" is not base64");
        a.dataBase64 = std::move(bytes);
    }
    return a;
}

std::optional<QByteArray> BackupAttachment::decodedData() const {
    if (!dataBase64)
        return std::nullopt;
    // Qt's decoder, even when told to abort on errors, takes missing padding.
    if (!isStrictBase64(*dataBase64))
        throw JsonFormatException("member \"dataBase64\" is not base64");
    auto decoded = QByteArray::fromBase64Encoding(*dataBase64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw JsonFormatException("member \"dataBase64\" is not base64");
    return std::move(decoded.decoded);
}

} // namespace velkaris
