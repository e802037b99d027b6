/*
 * Converts a delta to and from its JSON text and builds or reads its file name. Optional members
 * are left out when they say nothing, and reading fills in the defaults that stand for their
 * absence, so both directions must agree on them. The chunk position is kept from 0 in the JSON
 * and counted from 1 in the name.
 */
#include "features/sync/domain/sync_delta.h"

#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/iso_utc_text.h"
#include "shared/utils/json_fields.h"

namespace velkaris {

QByteArray SyncDelta::toJson() const {
    CanonicalJsonWriter out(bundle.estimatedJsonBytes() + entryFingerprints.size() * 68);
    out.beginObject()
        .member(u"format", formatName)
        .member(u"formatVersion", formatVersion)
        .member(u"deviceId", deviceId)
        .member(u"exportedAt", IsoUtcText::format(exportedAt))
        .member(u"appVersion", appVersion);
    if (sinceCursor)
        out.member(u"sinceCursor", IsoUtcText::format(*sinceCursor));
    if (formatVersion > 1 && !entryFingerprints.isEmpty()) {
        out.key(u"entryFingerprints").beginArray();
        for (const QString& fp : entryFingerprints)
            out.value(fp);
        out.endArray();
    }
    // A single-chunk delta omits both; `fromJson` then restores index 0 and count 1.
    if (formatVersion > 1 && chunkCount > 1)
        out.member(u"chunkIndex", chunkIndex).member(u"chunkCount", chunkCount);
    bundle.writeRowLists(out);
    out.endObject();
    return out.take();
}

SyncDelta SyncDelta::fromJson(const nlohmann::ordered_json& json) {
    SyncDelta delta;
    // A missing version is read as 1, so a delta of several chunks without one reports partial tag
    // links.
    delta.formatVersion = JsonFields::optionalInt(json, "formatVersion").value_or(1);
    // Anything but an array leaves the list empty instead of failing.
    if (const auto* fps = JsonFields::find(json, "entryFingerprints"); fps && fps->is_array()) {
        delta.entryFingerprints.reserve(static_cast<qsizetype>(fps->size()));
        for (const auto& item : *fps)
            delta.entryFingerprints.append(JsonFields::anyAsText(item));
    }
    delta.deviceId = JsonFields::requireText(json, "deviceId");
    delta.exportedAt = JsonFields::requireInstant(json, "exportedAt");
    delta.appVersion = JsonFields::optionalText(json, "appVersion").value_or(QString());
    delta.sinceCursor = JsonFields::optionalInstant(json, "sinceCursor");
    delta.chunkIndex = JsonFields::optionalInt(json, "chunkIndex").value_or(0);
    delta.chunkCount = JsonFields::optionalInt(json, "chunkCount").value_or(1);
    BackupBundle::readRowLists(json, delta.bundle);
    // The bundle's head is not in the JSON, so it is filled from the delta's own members, after
    // those have been read.
    delta.bundle.formatVersion = delta.formatVersion;
    delta.bundle.exportedAt = delta.exportedAt;
    delta.bundle.appVersion = delta.appVersion;
    return delta;
}

QString SyncDelta::fileNameFor(const QString& deviceId, Instant exportedAt, std::int64_t chunkIndex,
                               std::int64_t chunkCount) {
    QString name = deviceId + QLatin1Char('_') +
                   IsoUtcText::format(exportedAt).replace(QLatin1Char(':'), QLatin1Char('-'));
    // Index 0 of 3 becomes "_c1of3". The suffix goes right before the extension, where name
    // parsers look for it once the extension is removed.
    if (chunkCount > 1)
        name += QStringLiteral("_c%1of%2").arg(chunkIndex + 1).arg(chunkCount);
    return name + QStringLiteral(".tarvodelta");
}

QString SyncDelta::fileName() const {
    return fileNameFor(deviceId, exportedAt, chunkIndex, chunkCount);
}

QString SyncDelta::deviceIdFromFileName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    // The id ends at the first "_", so only an id without that character is read back whole.
    const qsizetype bar = base.indexOf(QLatin1Char('_'));
    return bar > 0 ? base.left(bar) : QStringLiteral("unknown");
}

} // namespace velkaris
