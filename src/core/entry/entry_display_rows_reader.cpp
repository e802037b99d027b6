#include "core/entry/entry_display_rows_reader.h"

#include "core/database/row_change_journal.h"
#include "core/database/sql_connection.h"
#include "core/entry/entry_plain_rows.h"
#include "core/entry/entry_rows.h"

#include <algorithm>

namespace velkaris {

std::vector<EntryWithTags> EntryDisplayRowsReader::read(SqlConnection& connection) {
    // A failure part way leaves the kept rows unknown: the next run reads all.
    const bool wasValid = m_valid;
    m_valid = false;
    const RowChangeJournal& journal = RowChangeJournal::of(connection);
    m_lastPartial = wasValid && m_connectionId == journal.connectionId() && patch(connection);
    if (!m_lastPartial)
        m_rows = EntryPlainRows::all(connection);
    m_connectionId = journal.connectionId();
    m_sequence = journal.sequence();
    m_valid = true;

    // The plain rows go through storage kept from the last run.
    std::vector<EntryWithTags>& rows = m_scratch;
    rows.clear();
    // With room to spare: a collection that grew by a row still fits.
    if (rows.capacity() < m_rows.size())
        rows.reserve(m_rows.size() + m_rows.size() / 8 + 64);
    for (const Entry& e : m_rows)
        rows.push_back(EntryWithTags{e, {}});
    EntryPlainRows::attachNormalTags(connection, rows);
    std::vector<EntryWithTags> display = EntryRows::mergeRevisionsIntoDisplayRows(std::move(rows));
    rows.clear();
    return display;
}

bool EntryDisplayRowsReader::patch(SqlConnection& connection) {
    std::vector<std::int64_t> changed;
    if (!RowChangeJournal::of(connection).rowsChangedSince("entries", m_sequence, changed))
        return false;
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    if (changed.size() > kMaxSingleReads)
        return false;
    auto byId = [](const Entry& e, std::int64_t id) { return e.id < id; };
    for (const std::int64_t id : changed) {
        auto it = std::lower_bound(m_rows.begin(), m_rows.end(), id, byId);
        const bool kept = it != m_rows.end() && it->id == id;
        std::optional<Entry> row = EntryPlainRows::one(connection, id);
        if (row && kept) {
            *it = std::move(*row);
        } else if (row) {
            m_rows.insert(it, std::move(*row));
        } else if (kept) {
            m_rows.erase(it);
        }
    }
    // Rows removed without a report (a whole-table delete, a REPLACE
    // conflict) leave the count or the highest id apart.
    SqlStatement st = connection.prepare(QStringLiteral("SELECT count(*), max(id) FROM entries"));
    if (!st.step())
        return false;
    const std::int64_t count = st.int64(0);
    if (count != std::int64_t(m_rows.size()))
        return false;
    if (count > 0 && (st.isNull(1) || st.int64(1) != m_rows.back().id))
        return false;
    return true;
}

} // namespace velkaris
