/*
 * Finds the newest proof status for a list of entry ids. The coroutine passes the list to the
 * database worker, where latestStatuses runs one query per chunk and merges the rows into a single
 * hash.
 */
#include "core/proof/proof_status_repository.h"

namespace velkaris {

QHash<std::int64_t, ProofStatus> ProofStatusRepository::latestStatuses(SqlConnection& db,
                                                                       const QList<std::int64_t>& ids) {
    QHash<std::int64_t, ProofStatus> out;
    // 1200 ids make three statements, with 500, 500 and 200 parameters.
    for (qsizetype start = 0; start < ids.size(); start += kChunkSize) {
        const qsizetype count = std::min<qsizetype>(kChunkSize, ids.size() - start);
        std::vector<SqlValue> params;
        params.reserve(std::size_t(count));
        QStringList marks;
        for (qsizetype i = 0; i < count; ++i) {
            params.emplace_back(ids[start + i]);
            marks << QStringLiteral("?");
        }
        // Ordering by id after created_at breaks ties, so exactly one row per entry gets rank 1.
        // Only question marks are put into the text; the ids are bound.
        const QString sql = QStringLiteral("SELECT entry_id, status FROM ("
                                           "SELECT entry_id, status, ROW_NUMBER() OVER ("
                                           "PARTITION BY entry_id ORDER BY created_at DESC, id DESC) AS rank "
                                           "FROM entry_proofs WHERE entry_id IN (%1)) WHERE rank = 1")
                                .arg(marks.join(QLatin1Char(',')));
        for (const auto& row : db.query(sql, params)) {
            out.insert(std::get<std::int64_t>(row.values[0]), ProofStatusCodec::fromDb(std::get<QString>(row.values[1])));
        }
    }
    return out;
}

QCoro::Task<QHash<std::int64_t, ProofStatus>> ProofStatusRepository::getLatestProofStatuses(QList<std::int64_t> ids) {
    if (ids.isEmpty()) co_return QHash<std::int64_t, ProofStatus>{};
    // Captures the ids by value, so the body does not depend on the coroutine's own copy.
    auto body = [ids](SqlConnection& c) { return latestStatuses(c, ids); };
    auto task = m_db->run(std::move(body));
    QHash<std::int64_t, ProofStatus> result = co_await std::move(task);
    co_return result;
}

} // namespace velkaris
