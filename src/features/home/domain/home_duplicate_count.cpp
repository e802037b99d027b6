#include "features/home/domain/home_duplicate_count.h"

#include "features/home/domain/duplicate_fingerprint_cache.h"

#include <QHash>
#include <QSet>

namespace velkaris {

int countHighConfidenceDuplicateRoots(const std::vector<EntryWithTags>& rows, DuplicateFingerprintCache* cache) {
    int count = 0;
    QHash<QString, int> byUuid;
    byUuid.reserve(qsizetype(rows.size()));
    for (const auto& row : rows) {
        const auto& uuid = row.entry.uuid;
        if (uuid && !uuid->isEmpty()) ++byUuid[*uuid];
    }
    QSet<std::int64_t> taken;
    for (const auto& row : rows) {
        const auto& uuid = row.entry.uuid;
        if (uuid && !uuid->isEmpty() && byUuid.value(*uuid) >= 2) taken.insert(row.entry.id);
    }
    for (int k : byUuid) {
        if (k >= 2) count += k - 1;
    }

    QHash<QString, int> byFingerprint;
    byFingerprint.reserve(qsizetype(rows.size()));
    for (const auto& row : rows) {
        if (taken.contains(row.entry.id)) continue;
        if (cache) {
            ++byFingerprint[cache->fingerprintOf(row)];
        } else {
            ++byFingerprint[DuplicateFingerprintCache::compute(row)];
        }
    }
    for (int k : byFingerprint) {
        if (k >= 2) count += k - 1;
    }
    return count;
}

} // namespace velkaris
