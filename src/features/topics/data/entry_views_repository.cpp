/*
 * Counts how often entries are opened in the entry_views table and reads those counts back. Both
 * methods build a job that does its SQL on the connection it is handed, give it to the DbWorker
 * and await the result, so the coroutine bodies touch no connection themselves.
 */
#include "features/topics/data/entry_views_repository.h"

namespace velkaris {

QCoro::Task<std::int64_t> EntryViewsRepository::recordView(std::int64_t entryId) {
    const Instant now = m_clock->now();
    auto job = [entryId, now](SqlConnection& c) {
        // The 1 in the insert holds only for an entry without a row; on a conflict the stored
        // count grows instead, so a row at 4 returns 5.
        SqlStatement st = c.prepare(
            QStringLiteral("INSERT INTO entry_views (entry_id, view_count, last_viewed_at) VALUES (?, 1, ?) "
                           "ON CONFLICT (entry_id) DO UPDATE SET view_count = view_count + 1, "
                           "last_viewed_at = excluded.last_viewed_at RETURNING view_count"));
        st.bind(1, entryId).bind(2, now.seconds());
        st.step();
        const std::int64_t count = st.int64(0);
        // Steps on until no row is left, so the statement has run to its end before the job
        // returns.
        while (st.step()) {
        }
        return count;
    };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<QHash<std::int64_t, EntryView>> EntryViewsRepository::getAllViews() {
    auto job = [](SqlConnection& c) {
        QHash<std::int64_t, EntryView> views;
        SqlStatement st =
            c.prepare(QStringLiteral("SELECT entry_id, view_count, last_viewed_at FROM entry_views"));
        while (st.step()) {
            EntryView v;
            v.entryId = st.int64(0);
            v.viewCount = st.int64(1);
            v.lastViewedAt = Instant::fromSeconds(st.int64(2));
            views.insert(v.entryId, v);
        }
        return views;
    };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

} // namespace velkaris
