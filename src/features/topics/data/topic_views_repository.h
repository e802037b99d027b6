#pragma once

// How often each topic's detail screen was opened, and when last. Keyed by
// topic uid; deduplication moves the rows of merged topics to their keeper.

#include "core/database/database_provider.h"
#include "core/database/db_worker.h"
#include "core/database/tables.h"
#include "core/di/provider_container.h"
#include "shared/utils/clock.h"

#include <QCoroTask>
#include <QHash>

#include <memory>

namespace velkaris {

class TopicViewsRepository {
public:
    TopicViewsRepository(std::shared_ptr<DbWorker> db, std::shared_ptr<Clock> clock)
        : m_db(std::move(db)), m_clock(std::move(clock)) {}

    // Records one opening now; returns the topic's new open count.
    QCoro::Task<std::int64_t> recordOpen(QString topicUid);
    QCoro::Task<QHash<QString, TopicView>> getAllViews();

private:
    std::shared_ptr<DbWorker> m_db;
    std::shared_ptr<Clock> m_clock;
};

inline const Provider<TopicViewsRepository> topicViewsRepositoryProvider{
    "topicViewsRepositoryProvider", [](Ref& ref) {
        return std::make_shared<TopicViewsRepository>(ref.watch(databaseProvider), ref.watch(clockProvider));
    }};

} // namespace velkaris
