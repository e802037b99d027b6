#include "core/entry/entry_display_rows_reader.h"

#include "core/database/row_change_journal.h"
#include "core/database/sql_connection.h"
#include "core/entry/entry_plain_rows.h"
#include "core/entry/entry_rows.h"

#include <algorithm>

namespace velkaris {

namespace {

void sortUnique(std::vector<std::int64_t>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

std::int64_t countOf(SqlConnection& connection, const QString& sql) {
    SqlStatement st = connection.prepare(sql);
    return st.step() ? st.int64(0) : -1;
}

} // namespace

std::vector<EntryWithTags> EntryDisplayRowsReader::read(SqlConnection& connection) {
    // A failure part way leaves the kept rows unknown: the next run reads all.
    const bool wasValid = m_valid;
    m_valid = false;
    const RowChangeJournal& journal = RowChangeJournal::of(connection);
    m_lastPartial = wasValid && m_connectionId == journal.connectionId() && patch(connection);
    if (!m_lastPartial) {
        m_lastTagsPartial = false;
        m_rows.clear();
        std::vector<Entry> entries = EntryPlainRows::all(connection);
        m_rows.reserve(entries.size());
        for (Entry& e : entries)
            m_rows.push_back(EntryWithTags{std::move(e), {}});
        readAllTags(connection);
    }
    m_connectionId = journal.connectionId();
    m_sequence = journal.sequence();
    m_valid = true;

    // The rows go through storage kept from the last run.
    std::vector<EntryWithTags>& rows = m_scratch;
    rows.clear();
    // With room to spare: a collection that grew by a row still fits.
    if (rows.capacity() < m_rows.size())
        rows.reserve(m_rows.size() + m_rows.size() / 8 + 64);
    rows.insert(rows.end(), m_rows.begin(), m_rows.end());
    std::vector<EntryWithTags> display = EntryRows::mergeRevisionsIntoDisplayRows(std::move(rows));
    rows.clear();
    return display;
}

void EntryDisplayRowsReader::readAllTags(SqlConnection& connection) {
    m_tagNames = EntryPlainRows::normalTagNames(connection);
    // Room for about as many links as last time (a few per row at first).
    m_linkEntries.clear(std::max(m_linkEntries.size(), qsizetype(m_rows.size()) * 3));
    for (EntryWithTags& row : m_rows)
        row.tags.clear();
    EntryPlainRows::attachNormalTags(connection, m_rows, m_tagNames, &m_linkEntries);
}

bool EntryDisplayRowsReader::patch(SqlConnection& connection) {
    std::vector<std::int64_t> changed;
    if (!RowChangeJournal::of(connection).rowsChangedSince("entries", m_sequence, changed))
        return false;
    sortUnique(changed);
    if (changed.size() > kMaxSingleReads)
        return false;
    auto byId = [](const EntryWithTags& e, std::int64_t id) { return e.entry.id < id; };
    for (const std::int64_t id : changed) {
        auto it = std::lower_bound(m_rows.begin(), m_rows.end(), id, byId);
        const bool kept = it != m_rows.end() && it->entry.id == id;
        std::optional<Entry> row = EntryPlainRows::one(connection, id);
        if (row && kept) {
            it->entry = std::move(*row);
        } else if (row) {
            m_rows.insert(it, EntryWithTags{std::move(*row), {}});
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
    if (count > 0 && (st.isNull(1) || st.int64(1) != m_rows.back().entry.id))
        return false;

    // The changed rows' tags are read again, with those of every row whose
    // links changed.
    m_lastTagsPartial = patchTags(connection, changed);
    if (!m_lastTagsPartial) {
        readAllTags(connection);
        return true;
    }
    sortUnique(changed);
    std::vector<EntryWithTags> touched;
    std::vector<EntryWithTags*> places;
    for (const std::int64_t id : changed) {
        auto it = std::lower_bound(m_rows.begin(), m_rows.end(), id, byId);
        if (it == m_rows.end() || it->entry.id != id)
            continue;
        places.push_back(&*it);
        touched.emplace_back().entry.id = id;
    }
    EntryPlainRows::attachNormalTagsOf(connection, touched, m_tagNames);
    for (size_t i = 0; i < places.size(); ++i)
        places[i]->tags = std::move(touched[i].tags);
    return true;
}

// Adds the entries whose links changed to `touched`; false when the links
// must all be read again.
bool EntryDisplayRowsReader::patchTags(SqlConnection& connection, std::vector<std::int64_t>& touched) {
    const RowChangeJournal& journal = RowChangeJournal::of(connection);
    std::vector<std::int64_t> tags;
    std::vector<std::int64_t> links;
    if (!journal.rowsChangedSince("tags", m_sequence, tags) ||
        !journal.rowsChangedSince("entry_tags", m_sequence, links))
        return false;
    sortUnique(tags);
    sortUnique(links);
    if (tags.size() + links.size() > kMaxSingleReads)
        return false;
    {
        // A new tag only adds a name; one renamed or gone changes rows that
        // nothing else names.
        SqlStatement st = connection.prepare(QStringLiteral("SELECT name FROM tags WHERE id = ?"));
        for (const std::int64_t id : tags) {
            st.reset();
            st.bind(1, id);
            const auto known = m_tagNames.constFind(id);
            if (!st.step()) {
                if (known != m_tagNames.constEnd())
                    return false;
                continue;
            }
            const QString name = EntryPlainRows::normalTagName(st.text(0));
            if (known != m_tagNames.constEnd()) {
                if (*known != name)
                    return false;
                continue;
            }
            m_tagNames.insert(id, name);
        }
    }
    {
        SqlStatement st = connection.prepare(QStringLiteral("SELECT entry_id FROM entry_tags WHERE rowid = ?"));
        for (const std::int64_t rowid : links) {
            if (const auto owner = m_linkEntries.take(rowid)) touched.push_back(*owner);
            st.reset();
            st.bind(1, rowid);
            if (st.step()) {
                touched.push_back(st.int64(0));
                m_linkEntries.insert(rowid, st.int64(0));
            }
        }
    }
    // Links or tags removed without a report leave a count apart.
    return countOf(connection, QStringLiteral("SELECT count(*) FROM entry_tags")) == m_linkEntries.size() &&
           countOf(connection, QStringLiteral("SELECT count(*) FROM tags")) == m_tagNames.size();
}

} // namespace velkaris
