/*
 * Keeps one item per entry id and hands out its fingerprint or its numbers, computing them only
 * when the item is missing or no longer fits the row. `fingerprintOf` and `keysOf` both go through
 * `itemOf`, which may insert, so a returned reference holds only until the next such call or
 * `prune`. The three key tables grow as new texts come in and are emptied together with the items.
 */
#include "features/home/domain/duplicate_fingerprint_cache.h"

#include "core/entry/entry_identity.h"

namespace velkaris {

QString DuplicateFingerprintCache::compute(const EntryWithTags& row) {
    const Entry& e = row.entry;
    return EntryIdentity::fingerprint(e.content, e.title, e.metadata, e.source, e.createdAt, row.tags, std::nullopt,
                                      QString());
}

// Numbers are given out in order of first appearance, starting at 0, so each one is below the
// table's size and can index an array of that size.
int DuplicateFingerprintCache::keyOf(QHash<QString, int>& keys, const QString& text) {
    auto it = keys.find(text);
    if (it == keys.end()) it = keys.insert(text, int(keys.size()));
    return *it;
}

DuplicateFingerprintCache::Item& DuplicateFingerprintCache::itemOf(const EntryWithTags& row) {
    auto it = m_items.find(row.entry.id);
    // The uuid is compared too, as its number is kept in the item and would otherwise go stale.
    if (it != m_items.end() && it->updatedAt == row.entry.updatedAt && it->tags == row.tags &&
        it->uuid == row.entry.uuid)
        return *it;
    ++m_computed;
    Item item{row.entry.updatedAt, row.tags, row.entry.uuid, compute(row), {}};
    item.keys.fingerprint = keyOf(m_fingerprintKeys, item.fingerprint);
    const auto& uuid = row.entry.uuid;
    item.keys.uuid = uuid && !uuid->isEmpty() ? keyOf(m_uuidKeys, *uuid) : -1;
    item.keys.tags.reserve(size_t(row.tags.size()));
    for (const QString& tag : row.tags) item.keys.tags.push_back(keyOf(m_tagKeys, tag));
    return *m_items.insert(row.entry.id, std::move(item));
}

bool DuplicateFingerprintCache::isCurrent(const EntryWithTags& row) const {
    const auto it = m_items.constFind(row.entry.id);
    return it != m_items.cend() && it->updatedAt == row.entry.updatedAt && it->tags == row.tags &&
           it->uuid == row.entry.uuid;
}

const QString& DuplicateFingerprintCache::fingerprintOf(const EntryWithTags& row) { return itemOf(row).fingerprint; }

const DuplicateFingerprintCache::Keys& DuplicateFingerprintCache::keysOf(const EntryWithTags& row) {
    return itemOf(row).keys;
}

void DuplicateFingerprintCache::prune(const QSet<std::int64_t>& keep) {
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (keep.contains(it.key())) {
            ++it;
        } else {
            it = m_items.erase(it);
        }
    }
    // Texts no row uses any more pile up in the key tables as rows change;
    // once they clearly outnumber the rows, everything is taken afresh.
    const qsizetype limit = m_items.size() * 2 + 64;
    // With 100 rows left the limit is 264 texts, or 1056 for tags. Items and tables must go
    // together: a kept item would hold numbers that the emptied tables give to other texts.
    // Numbers read before such a reset must not be mixed with later ones.
    if (m_fingerprintKeys.size() > limit || m_uuidKeys.size() > limit || m_tagKeys.size() > limit * 4) {
        m_items.clear();
        m_fingerprintKeys.clear();
        m_uuidKeys.clear();
        m_tagKeys.clear();
    }
}

} // namespace velkaris
