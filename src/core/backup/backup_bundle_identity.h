#pragma once

// Fingerprints of the entries of a backup or sync bundle, computed exactly as
// the sending device computed them for its own rows: tags through the bundle's
// links, attachment digests from the bundle's attachment records, revisions
// chained to their root's fingerprint.

#include "core/backup/backup_bundle.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

namespace velkaris {

class BackupBundleIdentity {
public:
    // Entry id (the sender's) to fingerprint for every entry record.
    static QHash<std::int64_t, QString> backupFingerprints(const BackupBundle& bundle);
    // The attachment digest of one entry's bundle attachment records.
    static QString computeForBackup(const std::vector<BackupAttachment>& attachments);
};

} // namespace velkaris
