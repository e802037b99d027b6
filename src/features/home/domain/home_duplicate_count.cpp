/*
 * Counts redundant rows and distinct tags, each in two ways: over the cache's small numbers with
 * arrays, or over the texts with hashes when no cache is given. Duplicates are counted in two
 * passes, first by uuid, then by fingerprint among the rows no uuid group has claimed. If A and B
 * share a uuid and C has A's fingerprint, the uuid pass counts 1 and C stays alone in the second
 * pass, so the result is 1.
 */
#include "features/home/domain/home_duplicate_count.h"

#include "features/home/domain/duplicate_fingerprint_cache.h"

#include <QHash>
#include <QSet>

namespace velkaris {

namespace {

// Adds all but one of every group of equal numbers.
int redundant(const std::vector<int>& groupSizes) {
    // Groups of 3, 1 and 2 give 2 + 0 + 1 = 3.
    int count = 0;
    for (int k : groupSizes) {
        if (k >= 2) count += k - 1;
    }
    return count;
}

// The same count over the cache's numbers: arrays instead of hashes. (A
// reference into the cache lasts only until it takes the next row.)
int countWithCache(const std::vector<EntryWithTags>& rows, DuplicateFingerprintCache& cache) {
    // The numbers are copied out, since asking for the next row may move the item just read.
    std::vector<int> uuids, fingerprints;
    uuids.reserve(rows.size());
    fingerprints.reserve(rows.size());
    for (const auto& row : rows) {
        const auto& k = cache.keysOf(row);
        uuids.push_back(k.uuid);
        fingerprints.push_back(k.fingerprint);
    }
    // Sized only after every row has been asked for, as new texts raise the number of keys. The
    // table may also hold texts of rows not in this list; their slots stay 0 and add nothing.
    std::vector<int> byUuid(size_t(cache.uuidKeys()), 0);
    for (int u : uuids) {
        // Rows without a uuid carry -1 and must not be grouped with one another.
        if (u >= 0) ++byUuid[size_t(u)];
    }
    std::vector<int> byFingerprint(size_t(cache.fingerprintKeys()), 0);
    for (size_t i = 0; i < uuids.size(); ++i) {
        // Rows of a uuid group are taken by that group.
        if (uuids[i] >= 0 && byUuid[size_t(uuids[i])] >= 2) continue;
        ++byFingerprint[size_t(fingerprints[i])];
    }
    return redundant(byUuid) + redundant(byFingerprint);
}

} // namespace

int countHighConfidenceDuplicateRoots(const std::vector<EntryWithTags>& rows, DuplicateFingerprintCache* cache) {
    if (cache) return countWithCache(rows, *cache);
    int count = 0;
    QHash<QString, int> byUuid;
    byUuid.reserve(qsizetype(rows.size()));
    for (const auto& row : rows) {
        const auto& uuid = row.entry.uuid;
        if (uuid && !uuid->isEmpty()) ++byUuid[*uuid];
    }
    // The uuid groups must be fully counted before this pass; otherwise the first row of a group
    // would not yet be seen as part of it.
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
        // Computed only for rows that no uuid group has taken, which spares the others the
        // fingerprint.
        ++byFingerprint[DuplicateFingerprintCache::compute(row)];
    }
    for (int k : byFingerprint) {
        if (k >= 2) count += k - 1;
    }
    return count;
}

int countDistinctTags(const std::vector<EntryWithTags>& rows, DuplicateFingerprintCache* cache) {
    if (!cache) {
        QSet<QString> tags;
        for (const auto& row : rows) {
            for (const QString& t : row.tags) tags.insert(t);
        }
        return int(tags.size());
    }
    std::vector<char> seen;
    int count = 0;
    for (const auto& row : rows) {
        const auto& k = cache->keysOf(row);
        // Asking for a row can add tag numbers, so the array is grown after each request and
        // before it is indexed.
        if (seen.size() < size_t(cache->tagKeys())) seen.resize(size_t(cache->tagKeys()), 0);
        for (int t : k.tags) {
            if (!seen[size_t(t)]) {
                seen[size_t(t)] = 1;
                ++count;
            }
        }
    }
    return count;
}

} // namespace velkaris
