/*
 * Turns a delta file's manifest into Drive app properties and reads its fingerprints back out of
 * them. encode numbers the fingerprints without gaps because decodeFingerprints stops at the first
 * gap; find is the plain lookup by key that the named properties are read with.
 */
#include "features/sync/data/gdrive_delta_app_properties.h"

#include <array>

namespace velkaris {

GDriveDeltaAppProperties::Properties GDriveDeltaAppProperties::encode(const SyncFileMeta& meta) {
    Properties out;
    out.emplace_back(QStringLiteral("sha256"), meta.sha256);
    out.emplace_back(QStringLiteral("deviceId"), meta.deviceId);
    out.emplace_back(QStringLiteral("exportedAt"), meta.exportedAt.toIsoUtc());
    int next = 0;
    for (const QString& fingerprint : meta.fingerprints) {
        if (int(out.size()) >= kMaxProperties)
            break;
        // The limit counts the UTF-8 bytes of key and value together: "f0" leaves 122 bytes for
        // the fingerprint, "f10" leaves 121.
        const QString key = QStringLiteral("f%1").arg(next);
        if (key.toUtf8().size() + fingerprint.toUtf8().size() > kMaxPropertyBytes)
            continue;
        out.emplace_back(key, fingerprint);
        ++next;
    }
    return out;
}

// The pointer leads into `properties` itself and lasts as long as that vector stays unchanged.
const QString* GDriveDeltaAppProperties::find(const Properties& properties, const QString& key) {
    for (const auto& [k, v] : properties)
        if (k == key)
            return &v;
    return nullptr;
}

QStringList GDriveDeltaAppProperties::decodeFingerprints(const Properties& properties) {
    if (const QString* joined = find(properties, QStringLiteral("fps")); joined && !joined->isEmpty())
        return joined->split(QLatin1Char(','));
    // One pass over the properties: "f<n>" goes to slot n.
    std::array<const QString*, kMaxProperties> slots{};
    for (const auto& [key, value] : properties) {
        // Two or three characters cover "f0" to "f29"; a longer key such as "f100" is dropped
        // before its number is parsed.
        if (key.size() < 2 || key.size() > 3 || key.front() != QLatin1Char('f'))
            continue;
        bool ok = false;
        const int n = QStringView(key).mid(1).toInt(&ok);
        // "f01" is not "f1".
        if (ok && n >= 0 && n < kMaxProperties && QString::number(n).size() == key.size() - 1)
            slots[std::size_t(n)] = &value;
    }
    QStringList out;
    for (const QString* value : slots) {
        if (!value || value->isEmpty())
            break;
        out << *value;
    }
    return out;
}

} // namespace velkaris
