#pragma once

// Builds the plan of one cloud run from this device's catalog and the peers'
// index files: what to pull (held by a peer, lacking here) and what to push
// (held here, lacking at some peer), leaving out what earlier runs already
// absorbed or published, offering again published fingerprints whose delta
// files have gone from storage, pushes smallest first, with labelled
// previews. The library is read once per plan for the catalog, the size
// estimate and the labels.

#include "features/sync/data/sync_index_service.h"
#include "features/sync/data/sync_repository.h"
#include "features/sync/domain/cloud_sync_progress.h"
#include "features/sync/domain/sync_plan.h"

#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace velkaris {

class SyncPlanService {
public:
    using ProgressCallback = std::function<void(const CloudSyncProgress&)>;

    SyncPlanService(std::shared_ptr<SyncIndexService> index, std::shared_ptr<EntriesRepository> entries,
                    std::shared_ptr<SyncRepository> state);

    // Read failures fail the build unchanged; index files that do not decode
    // are left out by the index service.
    QCoro::Task<SyncPlan> build(std::optional<QString> folderPath, std::optional<QString> driveFolderId,
                                bool icloud, ProgressCallback onProgress, QString ownInstanceKey,
                                QString password);

    // Published fingerprints already offered again by this service: each is
    // republished at most once in its life, also when that run did not push.
    const QSet<QString>& republishMemo() const { return m_republished; }

private:
    std::shared_ptr<SyncIndexService> m_index;
    std::shared_ptr<EntriesRepository> m_entries;
    std::shared_ptr<SyncRepository> m_state;
    QSet<QString> m_republished;
};

inline const Provider<SyncPlanService> syncPlanServiceProvider{"syncPlanServiceProvider", [](Ref& ref) {
                                                                   return std::make_shared<SyncPlanService>(
                                                                       ref.watch(syncIndexServiceProvider),
                                                                       ref.watch(entriesRepositoryProvider),
                                                                       ref.watch(syncRepositoryProvider));
                                                               }};

} // namespace velkaris
