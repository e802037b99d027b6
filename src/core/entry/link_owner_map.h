#pragma once

// Which entry each tag link belongs to, by the link's rowid. SQLite gives
// rowids from 1 upwards, so nearly all of them index a plain array: taking
// the owners of several hundred thousand links then writes one array in
// place of a hash table that misses the processor's caches on every insert.
// Rowids far beyond the links' count (or below 1) go to a hash table.

#include <QHash>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace velkaris {

class LinkOwnerMap {
public:
    // Prepares for about `links` links with rowids from 1.
    void clear(qsizetype links);
    void insert(std::int64_t rowid, std::int64_t entryId);
    // The owner of `rowid`, which is forgotten.
    std::optional<std::int64_t> take(std::int64_t rowid);
    std::optional<std::int64_t> ownerOf(std::int64_t rowid) const;
    qsizetype size() const { return m_size; }

private:
    static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
    bool dense(std::int64_t rowid) const { return rowid >= 1 && rowid < m_denseLimit; }

    std::vector<std::int64_t> m_owners; // by rowid; kNone where no link is
    std::int64_t m_denseLimit = 0;
    QHash<std::int64_t, std::int64_t> m_others;
    qsizetype m_size = 0;
};

} // namespace velkaris
