/*
 * Keeps one row per topic uid in the topic_views table, running each query as a job on the
 * database worker and handing its result back through a coroutine.
 */
#include "features/topics/data/topic_views_repository.h"

namespace velkaris {

QCoro::Task<std::int64_t> TopicViewsRepository::recordOpen(QString topicUid) {
    const Instant now = m_clock->now();
    auto job = [topicUid, now](SqlConnection& c) {
        // A first opening inserts count 1; a later one meets the topic_uid conflict and raises the
        // stored count, so a row at 4 becomes 5 and RETURNING yields 5 without a second query.
        SqlStatement st = c.prepare(
            QStringLiteral("INSERT INTO topic_views (topic_uid, open_count, last_opened_at) VALUES (?, 1, ?) "
                           "ON CONFLICT (topic_uid) DO UPDATE SET open_count = open_count + 1, "
                           "last_opened_at = excluded.last_opened_at RETURNING open_count"));
        st.bind(1, topicUid).bind(2, now.seconds());
        st.step();
        const std::int64_t count = st.int64(0);
        // Steps on until the statement is finished; the count is read before this because the row
        // is gone after the next step.
        while (st.step()) {
        }
        return count;
    };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<QHash<QString, TopicView>> TopicViewsRepository::getAllViews() {
    auto job = [](SqlConnection& c) {
        QHash<QString, TopicView> views;
        SqlStatement st =
            c.prepare(QStringLiteral("SELECT topic_uid, open_count, last_opened_at FROM topic_views"));
        while (st.step()) {
            TopicView v;
            v.topicUid = st.text(0);
            v.openCount = st.int64(1);
            v.lastOpenedAt = Instant::fromSeconds(st.int64(2));
            views.insert(v.topicUid, v);
        }
        return views;
    };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

} // namespace velkaris
