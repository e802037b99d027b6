#include "core/database/row_change_journal.h"

#include <QHash>
#include <QMutex>

#include <cstring>
#include <memory>

namespace velkaris {

namespace row_change_journal_detail {

// Connections live on their own worker threads: the table of journals is
// shared, each journal is not.
struct Journals {
    QMutex mutex;
    QHash<const SqlConnection*, std::shared_ptr<RowChangeJournal>> byConnection;
    std::uint64_t opened = 0;
};

// Never destroyed: a worker thread may still close its connection while the
// process exits, after static objects are gone.
Journals& journals() {
    static Journals* all = new Journals;
    return *all;
}

} // namespace row_change_journal_detail

RowChangeJournal& RowChangeJournal::of(const SqlConnection& connection) {
    auto& all = row_change_journal_detail::journals();
    QMutexLocker lock(&all.mutex);
    auto it = all.byConnection.find(&connection);
    if (it == all.byConnection.end())
        it = all.byConnection.insert(&connection,
                                     std::shared_ptr<RowChangeJournal>(new RowChangeJournal(++all.opened)));
    return **it;
}

void RowChangeJournal::forget(const SqlConnection& connection) {
    auto& all = row_change_journal_detail::journals();
    QMutexLocker lock(&all.mutex);
    all.byConnection.remove(&connection);
}

void RowChangeJournal::note(const char* database, const char* table, std::int64_t rowid) {
    if (!database || !table || std::strcmp(database, "main") != 0)
        return;
    m_changes.push_back({++m_sequence, table, rowid});
    if (m_changes.size() > kLimit)
        m_changes.pop_front();
}

bool RowChangeJournal::rowsChangedSince(std::string_view table, std::uint64_t since,
                                        std::vector<std::int64_t>& rowids) const {
    if (since >= m_sequence)
        return true;
    // The change right after `since` must still be here.
    if (m_changes.empty() || m_changes.front().sequence > since + 1)
        return false;
    for (auto it = m_changes.rbegin(); it != m_changes.rend() && it->sequence > since; ++it) {
        if (it->table == table)
            rowids.push_back(it->rowid);
    }
    return true;
}

} // namespace velkaris
