#pragma once

// The log of an entry's shares: one row per share that reached a target.

#include "core/database/database_provider.h"
#include "core/database/db_worker.h"
#include "core/di/provider_container.h"
#include "features/capture/domain/entry_share_record.h"
#include "shared/utils/clock.h"

#include <QCoroTask>

#include <vector>

namespace velkaris {

class EntryShareRepository {
public:
    EntryShareRepository(std::shared_ptr<DbWorker> db, std::shared_ptr<Clock> clock)
        : m_db(std::move(db)), m_clock(std::move(clock)) {}

    // A blank destination is logged as "unknown".
    QCoro::Task<EntryShareRecord> recordShare(std::int64_t entryId, QString destination, int attachmentCount);
    // Newest first.
    QCoro::Task<std::vector<EntryShareRecord>> listForEntry(std::int64_t entryId);

private:
    std::shared_ptr<DbWorker> m_db;
    std::shared_ptr<Clock> m_clock;
};

inline const Provider<EntryShareRepository> entryShareRepositoryProvider{
    "entryShareRepositoryProvider", [](Ref& ref) {
        return std::make_shared<EntryShareRepository>(ref.watch(databaseProvider), ref.watch(clockProvider));
    }};

} // namespace velkaris
