/*
 * Sizes entries for a push and orders their fingerprints by that size. The member
 * exportBytesByFingerprint() reads rows and attachments, has them fingerprinted and hands them to
 * the static overload, whose map sortFingerprintsByExportBytes() then uses as its sort key.
 */
#include "features/sync/data/sync_entry_size_estimator.h"

#include "core/entry/entries_repository.h"
#include "features/sync/domain/entry_catalog.h"

#include <algorithm>

namespace velkaris {

std::int64_t SyncEntrySizeEstimator::estimateEntryExportBytes(const Entry& entry,
                                                              const std::vector<Attachment>& attachments) {
    // A title of 10 units, content of 1,000, empty metadata and one attachment of 5,000 bytes give
    // 256 + 10 + 1,000 + 5,128 = 6,394.
    std::int64_t bytes = baseBytesPerEntry + (entry.title ? entry.title->size() : 0) + entry.content.size() +
                         entry.metadata.size();
    for (const Attachment& a : attachments)
        bytes += a.sizeBytes + bytesPerAttachment;
    return bytes;
}

QCoro::Task<QHash<QString, std::int64_t>> SyncEntrySizeEstimator::exportBytesByFingerprint() {
    const EntryList rows = co_await m_entries.getAllEntriesWithTags();
    const AttachmentsByEntryId attachments =
        groupAttachmentsByEntryId(co_await m_entries.listAllAttachments());
    co_return exportBytesByFingerprint(rows, attachments, canonicalEntryFingerprints(rows, attachments));
}

QHash<QString, std::int64_t> SyncEntrySizeEstimator::exportBytesByFingerprint(
    const std::vector<EntryWithTags>& rows, const QHash<std::int64_t, std::vector<Attachment>>& attachments,
    const QHash<std::int64_t, QString>& fingerprints) {
    const std::vector<Attachment> none;
    QHash<QString, std::int64_t> sizes;
    sizes.reserve(static_cast<qsizetype>(rows.size()));
    for (const EntryWithTags& row : rows) {
        // A row without a fingerprint has no key in the result and is left out.
        const auto fp = fingerprints.constFind(row.entry.id);
        if (fp == fingerprints.cend())
            continue;
        const auto own = attachments.constFind(row.entry.id);
        const std::int64_t estimate =
            estimateEntryExportBytes(row.entry, own != attachments.cend() ? *own : none);
        auto it = sizes.find(*fp);
        if (it == sizes.end())
            sizes.insert(*fp, estimate);
        else
            *it = std::max(*it, estimate);
    }
    return sizes;
}

QStringList sortFingerprintsByExportBytes(const OrderedStringSet& fingerprints,
                                          const QHash<QString, std::int64_t>& sizes) {
    std::vector<std::pair<std::int64_t, QString>> keyed;
    keyed.reserve(static_cast<std::size_t>(fingerprints.size()));
    for (const QString& fp : fingerprints)
        keyed.emplace_back(sizes.value(fp, 0), fp);
    // Pairs compare by size, then by text: with a and b at 300 and c missing from sizes, the order
    // is c, a, b. The text as second key makes the result independent of the set's own order.
    std::sort(keyed.begin(), keyed.end());
    QStringList out;
    out.reserve(static_cast<qsizetype>(keyed.size()));
    for (auto& [size, fp] : keyed)
        out.append(std::move(fp));
    return out;
}

} // namespace velkaris
