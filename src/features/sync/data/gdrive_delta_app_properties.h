#pragma once

// The manifest a delta file carries in its Drive app properties, so that a
// peer plans its pull from the listing alone: "sha256", "deviceId",
// "exportedAt" and one property "f0", "f1", ... per entry fingerprint.
//
// Drive keeps at most 30 properties per file and at most 124 UTF-8 bytes of
// key and value together per property: at most 27 fingerprints fit, and one
// too long for its key is skipped (the next takes that key). Files of earlier
// versions carry all fingerprints comma-separated under "fps" instead.

#include "features/sync/domain/sync_file_meta.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace velkaris {

class GDriveDeltaAppProperties {
public:
    using Properties = std::vector<std::pair<QString, QString>>;

    static constexpr int kMaxProperties = 30;
    static constexpr int kMaxPropertyBytes = 124;

    // In writing order.
    static Properties encode(const SyncFileMeta& meta);
    // "fps" when present and not empty, else "f0", "f1", ... up to "f29",
    // stopping at the first key that is missing or empty.
    static QStringList decodeFingerprints(const Properties& properties);
    // The value of `key`, or none.
    static const QString* find(const Properties& properties, const QString& key);
};

} // namespace velkaris
