#pragma once

// The named searches in the table saved_searches. Tag lists are stored as a
// JSON array of texts; a stored value that is anything else reads as no tags.

#include "core/database/database_provider.h"
#include "core/database/db_worker.h"
#include "core/di/provider_container.h"
#include "features/search/domain/saved_search.h"
#include "shared/utils/clock.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace velkaris {

struct SavedSearche;

class SavedSearchRepository {
public:
    SavedSearchRepository(std::shared_ptr<DbWorker> db, std::shared_ptr<Clock> clock);

    // Newest first.
    QCoro::Task<std::vector<SavedSearch>> listAll();
    // The name and query are trimmed; an empty query is stored as NULL.
    // Returns the new row's id.
    QCoro::Task<std::int64_t> save(QString name, QString query, QStringList tagNames,
                                   std::optional<QDateTime> fromDate, std::optional<QDateTime> toDate);
    // Deleting an id that does not exist does nothing.
    QCoro::Task<> remove(std::int64_t id);

    static SavedSearch fromRow(const SavedSearche& row);
    // The tag names of a stored list; empty unless it is a JSON array of texts.
    static QStringList decodeTagNames(const QString& json);
    static QString encodeTagNames(const QStringList& tagNames);

private:
    std::shared_ptr<DbWorker> m_db;
    std::shared_ptr<Clock> m_clock;
};

inline const Provider<SavedSearchRepository> savedSearchRepositoryProvider{
    "savedSearchRepositoryProvider", [](Ref& ref) {
        return std::make_shared<SavedSearchRepository>(ref.watch(databaseProvider), ref.watch(clockProvider));
    }};

} // namespace velkaris
