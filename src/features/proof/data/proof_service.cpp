#include "features/proof/data/proof_service.h"

#include "core/entry/proof_repository.h"

namespace velkaris {

QCoro::Task<std::optional<ProofRecord>> ProofService::latestProof(std::int64_t entryId) {
    auto body = [entryId](SqlConnection& c) { return ProofRepository(c).getLatestProof(entryId); };
    auto task = m_db->run(std::move(body));
    std::optional<ProofRecord> record = co_await std::move(task);
    co_return record;
}

QCoro::Task<std::optional<ProofRecord>> ProofService::proveEntry(EntryWithTags entry) {
    Q_UNUSED(entry);
    if (!isConfigured())
        throw ProofNotConfiguredError();
    co_return std::nullopt;
}

} // namespace velkaris
