#include "features/home/domain/duplicate_fingerprint_cache.h"

#include "core/entry/entry_identity.h"

namespace velkaris {

QString DuplicateFingerprintCache::compute(const EntryWithTags& row) {
    const Entry& e = row.entry;
    return EntryIdentity::fingerprint(e.content, e.title, e.metadata, e.source, e.createdAt, row.tags, std::nullopt,
                                      QString());
}

const QString& DuplicateFingerprintCache::fingerprintOf(const EntryWithTags& row) {
    auto it = m_items.find(row.entry.id);
    if (it != m_items.end() && it->updatedAt == row.entry.updatedAt && it->tags == row.tags) return it->fingerprint;
    ++m_computed;
    Item item{row.entry.updatedAt, row.tags, compute(row)};
    it = m_items.insert(row.entry.id, std::move(item));
    return it->fingerprint;
}

void DuplicateFingerprintCache::prune(const QSet<std::int64_t>& keep) {
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (keep.contains(it.key())) {
            ++it;
        } else {
            it = m_items.erase(it);
        }
    }
}

} // namespace velkaris
