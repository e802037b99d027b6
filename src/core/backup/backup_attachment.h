#pragma once

// One attachment row of a bundle, with or without the file's bytes. The bytes
// stay in their base64 text as UTF-8 (no UTF-16 copy of file data); they are
// decoded only where a file is written.

#include "shared/utils/instant.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace velkaris {

class CanonicalJsonWriter;

struct BackupAttachment {
    std::int64_t id = 0;
    std::int64_t entryId = 0;
    QString fileName;
    QString relativePath;
    QString mimeType;
    QString kind = QStringLiteral("other");
    std::int64_t sizeBytes = 0;
    Instant createdAt;
    // Standard base64 with padding; none when the row carries no bytes.
    std::optional<QByteArray> dataBase64;

    // {"id","entryId","fileName","relativePath","mimeType","kind","sizeBytes",
    //  "createdAt","dataBase64" (only with bytes)}
    void writeJson(CanonicalJsonWriter& out) const;
    // Throws JsonFormatException on a missing or wrongly typed member and on
    // "dataBase64" that is not strict standard base64.
    static BackupAttachment fromJson(const nlohmann::ordered_json& json);

    // The file's bytes, or none when the row carries none.
    std::optional<QByteArray> decodedData() const;
    // Standard alphabet, padded to a multiple of four, "=" only at the end.
    static bool isStrictBase64(QByteArrayView text);

    bool operator==(const BackupAttachment&) const = default;
};

} // namespace velkaris
