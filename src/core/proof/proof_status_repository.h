#pragma once

// The latest proof status of many entries at once, for the entry lists. Ids
// are asked for in chunks so a whole collection never makes one statement
// with more parameters than the engine takes.

#include "core/database/database_provider.h"
#include "core/database/db_worker.h"
#include "core/di/provider_container.h"
#include "core/entry/proof_record.h"

#include <QCoroTask>
#include <QHash>
#include <QList>

namespace velkaris {

class ProofStatusRepository {
public:
    static constexpr int kChunkSize = 500;

    explicit ProofStatusRepository(std::shared_ptr<DbWorker> db) : m_db(std::move(db)) {}

    // Per id the status of the entry's newest proof row (latest created_at,
    // then the higher id); ids without proofs are absent; no ids, no query.
    QCoro::Task<QHash<std::int64_t, ProofStatus>> getLatestProofStatuses(QList<std::int64_t> ids);

    // The same on the worker's connection.
    static QHash<std::int64_t, ProofStatus> latestStatuses(SqlConnection& db, const QList<std::int64_t>& ids);

private:
    std::shared_ptr<DbWorker> m_db;
};

inline const Provider<ProofStatusRepository> proofStatusRepositoryProvider{
    "proofStatusRepositoryProvider",
    [](Ref& ref) { return std::make_shared<ProofStatusRepository>(ref.watch(databaseProvider)); }};

} // namespace velkaris
