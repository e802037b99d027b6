#pragma once

// How often each entry was opened for reading, and when last. A view is
// recorded as one upsert, so two quick views can never both read the same
// count and write the same number back.

#include "core/database/database_provider.h"
#include "core/database/db_worker.h"
#include "core/database/tables.h"
#include "core/di/provider_container.h"
#include "shared/utils/clock.h"

#include <QCoroTask>
#include <QHash>

#include <memory>

namespace velkaris {

class EntryViewsRepository {
public:
    EntryViewsRepository(std::shared_ptr<DbWorker> db, std::shared_ptr<Clock> clock)
        : m_db(std::move(db)), m_clock(std::move(clock)) {}

    // Records one view now; returns the entry's new view count (1 on the first).
    QCoro::Task<std::int64_t> recordView(std::int64_t entryId);
    QCoro::Task<QHash<std::int64_t, EntryView>> getAllViews();

private:
    std::shared_ptr<DbWorker> m_db;
    std::shared_ptr<Clock> m_clock;
};

inline const Provider<EntryViewsRepository> entryViewsRepositoryProvider{
    "entryViewsRepositoryProvider", [](Ref& ref) {
        return std::make_shared<EntryViewsRepository>(ref.watch(databaseProvider), ref.watch(clockProvider));
    }};

} // namespace velkaris
