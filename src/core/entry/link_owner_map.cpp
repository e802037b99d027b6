#include "core/entry/link_owner_map.h"

#include <algorithm>

namespace velkaris {

void LinkOwnerMap::clear(qsizetype links) {
    m_owners.clear();
    m_others.clear();
    m_size = 0;
    // Room for rowids up to a few times the links' count: links removed and
    // added over the years leave gaps, and a rowid past the limit still
    // works, through the hash table.
    m_denseLimit = std::int64_t(std::max<qsizetype>(links, 0)) * 4 + 4096;
    m_owners.reserve(std::size_t(std::max<qsizetype>(links, 0)) + 1024);
}

void LinkOwnerMap::insert(std::int64_t rowid, std::int64_t entryId) {
    if (!dense(rowid) || entryId == kNone) {
        if (!m_others.contains(rowid)) ++m_size;
        m_others.insert(rowid, entryId);
        return;
    }
    const auto at = std::size_t(rowid);
    if (at >= m_owners.size()) m_owners.resize(std::max(at + 1, m_owners.size() + m_owners.size() / 2), kNone);
    if (m_owners[at] == kNone) ++m_size;
    m_owners[at] = entryId;
}

std::optional<std::int64_t> LinkOwnerMap::ownerOf(std::int64_t rowid) const {
    if (dense(rowid)) {
        const auto at = std::size_t(rowid);
        if (at < m_owners.size() && m_owners[at] != kNone) return m_owners[at];
    }
    // A rowid in the dense range may still be here, for an owner that equals
    // the array's empty mark.
    const auto it = m_others.constFind(rowid);
    if (it == m_others.cend()) return std::nullopt;
    return *it;
}

std::optional<std::int64_t> LinkOwnerMap::take(std::int64_t rowid) {
    if (dense(rowid)) {
        const auto at = std::size_t(rowid);
        if (at < m_owners.size() && m_owners[at] != kNone) {
            const std::int64_t owner = m_owners[at];
            m_owners[at] = kNone;
            --m_size;
            return owner;
        }
    }
    const auto it = m_others.find(rowid);
    if (it == m_others.end()) return std::nullopt;
    const std::int64_t owner = *it;
    m_others.erase(it);
    --m_size;
    return owner;
}

} // namespace velkaris
