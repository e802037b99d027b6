#pragma once

// Reads the store's display rows (what EntryStoreStatements::displayRows
// gives) for a watched query that runs after every write. It keeps the
// entry rows of its last run and, on the same connection, re-reads only the
// rows the connection's change journal names: a save among ten thousand
// entries reads one row instead of every text. The tags and links are small
// and read whole each time. When the journal no longer reaches back, or the
// row count or highest id disagree with the kept rows afterwards (rows that
// SQLite removes without reporting them), it reads every row again.
//
// Runs on the database worker only; one reader per watched query.

#include "core/entry/entry_with_tags.h"

#include <cstdint>
#include <vector>

namespace velkaris {

class SqlConnection;

class EntryDisplayRowsReader {
public:
    // Past this many changed rows one scan is cheaper than single reads.
    static constexpr size_t kMaxSingleReads = 500;

    std::vector<EntryWithTags> read(SqlConnection& connection);

    // Whether the last read re-read only changed rows (tests, benchmarks).
    bool lastReadWasPartial() const { return m_lastPartial; }

private:
    bool patch(SqlConnection& connection);

    std::vector<Entry> m_rows; // ascending id
    std::vector<EntryWithTags> m_scratch;
    std::uint64_t m_connectionId = 0;
    std::uint64_t m_sequence = 0;
    bool m_valid = false;
    bool m_lastPartial = false;
};

} // namespace velkaris
