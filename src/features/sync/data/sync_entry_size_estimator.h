#pragma once

// A cheap estimate of what an entry adds to a push, from row lengths and the
// stored attachment sizes only (no files read, no JSON built), so the whole
// library can be sized on every plan.

#include "core/database/tables.h"
#include "core/entry/entry_with_tags.h"
#include "shared/utils/ordered_string_set.h"

#include <QCoroTask>
#include <QHash>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace velkaris {

class EntriesRepository;

class SyncEntrySizeEstimator {
public:
    static constexpr std::int64_t baseBytesPerEntry = 256;
    static constexpr std::int64_t bytesPerAttachment = 128;

    explicit SyncEntrySizeEstimator(EntriesRepository& entries) : m_entries(entries) {}

    // 256 + the lengths (UTF-16 code units) of title, content and metadata +
    // each attachment's stored size and 128.
    static std::int64_t estimateEntryExportBytes(const Entry& entry,
                                                 const std::vector<Attachment>& attachments);

    // Fingerprint (as the entry catalog computes it) to estimate over every
    // display row; the largest estimate wins where rows share a fingerprint.
    // Database failures pass through.
    QCoro::Task<QHash<QString, std::int64_t>> exportBytesByFingerprint();
    // The same over rows already read and fingerprinted.
    static QHash<QString, std::int64_t>
    exportBytesByFingerprint(const std::vector<EntryWithTags>& rows,
                             const QHash<std::int64_t, std::vector<Attachment>>& attachments,
                             const QHash<std::int64_t, QString>& fingerprints);

private:
    EntriesRepository& m_entries;
};

// The fingerprints smallest estimate first (unknown ones count as 0), equal
// estimates in ascending text order.
QStringList sortFingerprintsByExportBytes(const OrderedStringSet& fingerprints,
                                          const QHash<QString, std::int64_t>& sizes);

} // namespace velkaris
