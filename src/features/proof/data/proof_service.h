#pragma once

// What the screens call to prove an entry: prepares the identity, hashes the
// entry, keeps the proof row's status in step with the registration on the
// active chain, and reads stored proofs.

#include "core/blockchain/proof_chain_profile.h"
#include "core/database/database_provider.h"
#include "core/database/db_worker.h"
#include "core/di/notifier.h"
#include "core/di/provider_container.h"
#include "core/entry/entry_with_tags.h"
#include "core/entry/proof_record.h"
#include "features/proof/data/entry_registry_service.h"
#include "features/proof/data/proof_chain_preference_notifier.h"
#include "features/proof/data/proof_reconciliation_auto_runner.h"
#include "shared/utils/clock.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velkaris {

// The failure of a proof request while proving is not configured.
class ProofNotConfiguredError : public std::logic_error {
public:
    ProofNotConfiguredError() : std::logic_error("Proof not configured") {}
};

class ProofService {
public:
    using RegisterProof = std::function<QCoro::Task<RegisterProofResult>(
        ProofChainProfile, QString, QString, EntryRegistryService::ProgressCallback,
        EntryRegistryService::SubmittedCallback)>;

    // What a service is made of; an absent operation takes the process's own
    // (the wallet's identity and address, the registry service).
    struct Dependencies {
        ProofChainProfile chain = ProofChainProfile::defaults(ProofChainId::sepolia);
        std::function<void()> requestReconciliation;
        std::function<QCoro::Task<>()> ensureIdentity;
        std::function<QString()> submitterAddress;
        RegisterProof registerProof;
        std::shared_ptr<Clock> clock;
    };

    // A service without a chain: reads stored proofs, proves nothing.
    explicit ProofService(std::shared_ptr<DbWorker> db) : ProofService(std::move(db), Dependencies{}) {}
    ProofService(std::shared_ptr<DbWorker> db, Dependencies dependencies);
    virtual ~ProofService() = default;

    const ProofChainProfile& chain() const { return m_deps.chain; }

    // The chain names a registry and has a bundler set-up.
    virtual bool isConfigured() const;

    // The newest proof row of the entry (latest creation, then the higher id).
    QCoro::Task<std::optional<ProofRecord>> latestProof(std::int64_t entryId);

    // Registers the entry's proof and returns its newest row afterwards: a
    // confirmed one, or a pending one when the registration was submitted but
    // not yet seen on the chain (reconciliation settles it). Throws
    // ProofNotConfiguredError before writing anything when not configured,
    // and the registration's error after marking the row failed.
    virtual QCoro::Task<std::optional<ProofRecord>> proveEntry(
        EntryWithTags entry, std::function<void(ProveStep)> onProgress = {});

private:
    std::shared_ptr<DbWorker> m_db;
    Dependencies m_deps;
};

// The failure of a registration that did not complete.
class ProofRegistrationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline const Provider<ProofService> proofServiceProvider{
    "proofServiceProvider", [](Ref& ref) {
        ProofService::Dependencies deps;
        deps.chain = *ref.watch(activeProofChainProvider);
        std::weak_ptr<ProofReconciliationAutoRunner> runner = ref.watch(proofReconciliationAutoRunnerProvider);
        deps.requestReconciliation = [runner] {
            if (auto r = runner.lock()) r->requestSoon();
        };
        deps.clock = ref.read(clockProvider);
        return std::make_shared<ProofService>(ref.watch(databaseProvider), std::move(deps));
    }};

// Whether a proof can be created on the selected chain.
using CanCreateProofNotifier = ValueNotifier<bool>;
inline const Provider<CanCreateProofNotifier> canCreateProofOnSelectedChainProvider{
    "canCreateProofOnSelectedChainProvider",
    [](Ref& ref) { return std::make_shared<CanCreateProofNotifier>(canProveOnChain(*ref.watch(selectedProofChainIdProvider))); }};
inline const Provider<CanCreateProofNotifier>& canCreateProofProvider = canCreateProofOnSelectedChainProvider;

} // namespace velkaris
