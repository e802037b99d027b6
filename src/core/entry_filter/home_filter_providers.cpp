#include "core/entry_filter/home_filter_providers.h"

#include "core/debug/velkaris_log.h"
#include "core/di/async_data_await.h"
#include "core/tasks/off_thread.h"

#include <algorithm>

namespace velkaris::home_filter_detail {

QCoro::Task<> warmFilterTexts(std::weak_ptr<HomeFilterTextCache> texts, std::shared_ptr<const EntryList> rows) {
    // Handed over behind a pointer: a result the worker's future keeps a
    // copy of would be shared, and the cache's first change would copy all
    // 10,000 rows' texts again.
    auto work = [rows] {
        return std::make_shared<HomeFilterTextCache::Prepared>(HomeFilterTextCache::prepare(*rows));
    };
    auto preparing = runOffThread(std::move(work));
    try {
        const std::shared_ptr<HomeFilterTextCache::Prepared> prepared = co_await std::move(preparing);
        if (auto cache = texts.lock()) cache->adopt(std::move(*prepared), rows);
    } catch (...) {
        if (auto cache = texts.lock()) cache->setWarming(false);
        VelkarisLog::w(QStringLiteral("Home"), QStringLiteral("Preparing the filter texts failed"),
                       std::current_exception());
    }
}

// Carries the texts kept in order over to the current list on a worker, and
// again to whichever list is current when that is done and has none yet.
QCoro::Task<> carryFilterTexts(std::weak_ptr<HomeFilterTextCache> texts) {
    for (;;) {
        std::shared_ptr<const EntryList> rows;
        HomeFilterTextCache::Order kept;
        {
            const auto cache = texts.lock();
            if (!cache) co_return;
            rows = cache->currentList();
            kept = cache->order();
            if (!rows || !kept.rows || cache->textsInOrder(*rows)) {
                cache->setCarrying(false);
                co_return;
            }
            cache->setCarrying(true);
        }
        auto work = [kept, rows] { return HomeFilterTextCache::carryOver(kept, *rows); };
        auto carrying = runOffThread(std::move(work));
        try {
            auto carried = co_await std::move(carrying);
            if (const auto cache = texts.lock()) cache->adoptOrder(rows, std::move(carried));
        } catch (...) {
            if (const auto cache = texts.lock()) cache->setCarrying(false);
            VelkarisLog::w(QStringLiteral("Home"), QStringLiteral("Carrying the filter texts over failed"),
                           std::current_exception());
            co_return;
        }
    }
}

StreamSource<EntryList> filteredRows(std::shared_ptr<AsyncNotifier<EntryList>> source, HomeSearchFilter filter,
                                     HomeEntryFilter::Gates gates, std::shared_ptr<HomeFilterTextCache> texts,
                                     std::shared_ptr<HomeUnfilteredRows> unfiltered,
                                     std::shared_ptr<HomeFilteredListBuffers> buffers) {
    std::weak_ptr<AsyncNotifier<EntryList>> store = source;
    std::function<AsyncValue<EntryList>(const std::shared_ptr<const EntryList>&)> apply =
        [filter, gates, texts, unfiltered, buffers, store](const std::shared_ptr<const EntryList>& rows) {
            texts->setCurrentList(rows);
            // Ready for the first typed query before it comes.
            if (texts->isCold(qsizetype(rows->size())) && !texts->isWarming()) {
                texts->setWarming(true);
                warmFilterTexts(texts, rows);
            } else if (!texts->isWarming() && !texts->isCarrying() && !texts->textsInOrder(*rows) &&
                       texts->order().rows) {
                carryFilterTexts(texts);
            }
            if (unfiltered->source.lock() != rows || unfiltered->gates != gates) {
                // The list kept before goes first: its storage takes the new one.
                unfiltered->rows = AsyncValue<EntryList>::loading();
                unfiltered->passing = HomeEntryFilter::gateVerdicts(*rows, gates);
                unfiltered->source = rows;
                unfiltered->gates = gates;
            }
            auto filtered = [&] {
                std::unique_ptr<HomeFilteredListBuffers::Storage> list = buffers->take();
                HomeEntryFilter::applyInto(*rows, filter, gates, texts.get(), list->value(), &unfiltered->passing);
                return buffers->publish(std::move(list));
            };
            if (filter.isActive()) return filtered();
            // Without a filter the result follows from the store's list and
            // the gates alone.
            if (!unfiltered->rows.hasValue()) {
                // When the gates leave every row in, the store's own list is
                // the result: ten thousand rows are neither copied nor
                // written to fresh memory.
                const auto stored = store.lock();
                const bool every = std::all_of(unfiltered->passing.begin(), unfiltered->passing.end(),
                                               [](std::uint8_t passes) { return passes != 0; });
                if (stored && stored->state().shared() == rows && every)
                    unfiltered->rows = stored->state();
                else
                    unfiltered->rows = filtered();
            }
            return unfiltered->rows;
        };
    return mapStreamSnapshots<EntryList, EntryList>(std::move(source), std::move(apply));
}

QCoro::Task<ProofStatusMap> latestStatusesOf(std::weak_ptr<AsyncNotifier<EntryList>> rows,
                                             std::shared_ptr<ProofStatusRepository> proofs,
                                             std::shared_ptr<const bool> wanted) {
    auto waiting = awaitAsyncSnapshot<EntryList>(std::move(rows));
    const std::shared_ptr<const EntryList> list = co_await std::move(waiting);
    if (!*wanted) co_return ProofStatusMap();
    QList<std::int64_t> ids;
    ids.reserve(qsizetype(list->size()));
    for (const auto& row : *list) ids.push_back(row.entry.id);
    ProofStatusMap statuses = co_await proofs->getLatestProofStatuses(std::move(ids));
    co_return statuses;
}

} // namespace velkaris::home_filter_detail
