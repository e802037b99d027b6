#pragma once

// A journal of the rows a connection changed, for readers that keep rows
// between runs and re-read only what changed. Every row SQLite reports
// inserted, updated or deleted in the main database gets the next number.
// Rolled-back changes are in it too: a reader re-reads such a row and finds
// it as it is. SQLite reports no row that a whole-table delete or a REPLACE
// conflict removes, so a reader also checks its row count.
//
// The journal of a connection is made with it and goes with it; it is used
// on the connection's own thread only.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace velkaris {

class SqlConnection;

class RowChangeJournal {
public:
    // The latest changes are kept; older ones fall out past this many.
    static constexpr size_t kLimit = 100000;

    // The journal of `connection` (made on first use).
    static RowChangeJournal& of(const SqlConnection& connection);
    // Called by the connection as it closes.
    static void forget(const SqlConnection& connection);

    void note(const char* database, const char* table, std::int64_t rowid);

    // Identifies the connection among all opened in this process.
    std::uint64_t connectionId() const { return m_connectionId; }
    // The number of the latest change (0: none yet).
    std::uint64_t sequence() const { return m_sequence; }
    // Adds the rowids of `table` changed after change `since` to `rowids`;
    // false when the journal no longer reaches back that far.
    bool rowsChangedSince(std::string_view table, std::uint64_t since,
                          std::vector<std::int64_t>& rowids) const;

private:
    explicit RowChangeJournal(std::uint64_t connectionId) : m_connectionId(connectionId) {}

    struct Change {
        std::uint64_t sequence;
        std::string table;
        std::int64_t rowid;
    };
    std::deque<Change> m_changes;
    std::uint64_t m_sequence = 0;
    std::uint64_t m_connectionId;
};

} // namespace velkaris
