#include "features/sync/data/gdrive_delta_app_properties.h"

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
        const QString key = QStringLiteral("f%1").arg(next);
        if (key.toUtf8().size() + fingerprint.toUtf8().size() > kMaxPropertyBytes)
            continue;
        out.emplace_back(key, fingerprint);
        ++next;
    }
    return out;
}

const QString* GDriveDeltaAppProperties::find(const Properties& properties, const QString& key) {
    for (const auto& [k, v] : properties)
        if (k == key)
            return &v;
    return nullptr;
}

QStringList GDriveDeltaAppProperties::decodeFingerprints(const Properties& properties) {
    if (const QString* joined = find(properties, QStringLiteral("fps")); joined && !joined->isEmpty())
        return joined->split(QLatin1Char(','));
    QStringList out;
    for (int i = 0; i < kMaxProperties; ++i) {
        const QString* value = find(properties, QStringLiteral("f%1").arg(i));
        if (!value || value->isEmpty())
            break;
        out << *value;
    }
    return out;
}

} // namespace velkaris
