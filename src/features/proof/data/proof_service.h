#pragma once

// The entry screens' view of proving: whether proving is configured, the
// newest proof of an entry and the request to prove one. No chain profile
// exists in this build, so the service reports itself not configured and
// refuses to prove; reading stored proofs works as always.

#include "core/database/database_provider.h"
#include "core/database/db_worker.h"
#include "core/di/notifier.h"
#include "core/di/provider_container.h"
#include "core/entry/entry_with_tags.h"
#include "core/entry/proof_record.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace velkaris {

// The failure of a proof request while proving is not configured.
class ProofNotConfiguredError : public std::runtime_error {
public:
    ProofNotConfiguredError() : std::runtime_error("Proof not configured") {}
};

class ProofService {
public:
    explicit ProofService(std::shared_ptr<DbWorker> db) : m_db(std::move(db)) {}
    virtual ~ProofService() = default;

    // True when the chain profile names a registry and an account
    // abstraction; no profile is configured in this build.
    virtual bool isConfigured() const { return false; }

    // The newest proof row of the entry (latest creation, then the higher id).
    QCoro::Task<std::optional<ProofRecord>> latestProof(std::int64_t entryId);

    // Registers the entry's proof; fails with "Proof not configured" while
    // proving is not configured.
    virtual QCoro::Task<std::optional<ProofRecord>> proveEntry(EntryWithTags entry);

private:
    std::shared_ptr<DbWorker> m_db;
};

inline const Provider<ProofService> proofServiceProvider{
    "proofServiceProvider",
    [](Ref& ref) { return std::make_shared<ProofService>(ref.watch(databaseProvider)); }};

// Whether a proof can be created on the selected chain.
using CanCreateProofNotifier = ValueNotifier<bool>;
inline const Provider<CanCreateProofNotifier> canCreateProofProvider{
    "canCreateProofProvider", [](Ref&) { return std::make_shared<CanCreateProofNotifier>(false); }};

} // namespace velkaris
