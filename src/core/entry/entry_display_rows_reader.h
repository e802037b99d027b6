#pragma once

// Reads the store's display rows (what EntryStoreStatements::displayRows
// gives) for a watched query that runs after every write. It keeps the
// rows of its last run, their tags and which entry each tag link belongs to,
// and, on the same connection, re-reads only what the connection's change
// journal names: a save among ten thousand entries reads one row and its
// links instead of every text and every link. When the journal no longer
// reaches back, or the row count or highest id disagree with the kept rows
// afterwards (rows that SQLite removes without reporting them), it reads
// every row again; a renamed or removed tag, or a link count that
// disagrees, has every link read again.
//
// Runs on the database worker only; one reader per watched query.

#include "core/entry/entry_with_tags.h"
#include "core/entry/link_owner_map.h"

#include <QHash>

#include <cstdint>
#include <vector>

namespace velkaris {

class SqlConnection;

class EntryDisplayRowsReader {
public:
    // Past this many changed rows one scan is cheaper than single reads.
    static constexpr size_t kMaxSingleReads = 500;

    std::vector<EntryWithTags> read(SqlConnection& connection);

    // Whether the last read re-read only changed rows, and only changed
    // links (tests, benchmarks).
    bool lastReadWasPartial() const { return m_lastPartial; }
    bool lastTagReadWasPartial() const { return m_lastTagsPartial; }

private:
    bool patch(SqlConnection& connection);
    bool patchTags(SqlConnection& connection, std::vector<std::int64_t>& touched);
    void readAllTags(SqlConnection& connection);

    std::vector<EntryWithTags> m_rows; // ascending id
    QHash<std::int64_t, QString> m_tagNames;     // tag id -> normalised name
    LinkOwnerMap m_linkEntries;
    std::vector<EntryWithTags> m_scratch;
    std::uint64_t m_connectionId = 0;
    std::uint64_t m_sequence = 0;
    bool m_valid = false;
    bool m_lastPartial = false;
    bool m_lastTagsPartial = false;
};

} // namespace velkaris
