/*
 * Turns a notifier's entry list into a map of proof statuses, asking the repository once for all
 * listed ids, not row by row.
 */
#include "features/home/data/home_filter_providers.h"

#include "core/di/async_data_await.h"

namespace velkaris::home_filter_detail {

// The parameters come by value, so the coroutine frame holds them across both suspensions.
QCoro::Task<ProofStatusMap> latestStatusesOf(std::weak_ptr<AsyncNotifier<EntryList>> rows,
                                             std::shared_ptr<ProofStatusRepository> proofs) {
    const EntryList list = co_await awaitAsyncData<EntryList>(rows);
    QList<std::int64_t> ids;
    ids.reserve(qsizetype(list.size()));
    for (const auto& row : list) ids.push_back(row.entry.id);
    ProofStatusMap statuses = co_await proofs->getLatestProofStatuses(std::move(ids));
    co_return statuses;
}

} // namespace velkaris::home_filter_detail
