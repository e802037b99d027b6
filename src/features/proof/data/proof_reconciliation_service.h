#pragma once

// One reconciliation scan: brings the proof rows back in line with the
// bundler's receipts and with what the registries hold. Entries whose proof
// is settled, or whose current text was looked up without result within the
// hour, cost nothing but their hashes; at most 25 entries reach the chains.

#include "core/blockchain/proof_chain_profile.h"
#include "core/blockchain/user_op_receipt.h"
#include "core/database/db_worker.h"
#include "core/entry/entries_repository.h"
#include "features/proof/domain/on_chain_proof_lookup.h"
#include "features/proof/domain/proof_reconciliation_summary.h"
#include "shared/utils/clock.h"

#include <QCoroTask>

#include <functional>

namespace velkaris {

class ProofReconciliationService {
public:
    static constexpr int kMaxCandidates = 25;
    // A check without result, or a pending row without operation hash, is
    // trusted this long.
    static constexpr std::int64_t kHourMicros = 3'600'000'000;

    using Lookup = std::function<QCoro::Task<std::optional<OnChainProofLookup>>(
        ProofChainProfile, QString contentHashHex, QString bindingHashHex, std::optional<QString> submitter)>;
    using ReceiptQuery =
        std::function<QCoro::Task<std::optional<UserOpReceipt>>(ProofChainProfile, QString userOpHash)>;
    // The profile of a chain; the configured ones by default.
    using Profiles = std::function<ProofChainProfile(ProofChainId)>;

    struct Dependencies {
        std::shared_ptr<DbWorker> db;
        std::shared_ptr<EntriesRepository> entries;
        std::shared_ptr<Clock> clock;
        Lookup lookup;
        ReceiptQuery receipt;
        Profiles profiles;
    };

    explicit ProofReconciliationService(Dependencies dependencies);

    // Failures of the entry or proof reads, and of database writes, reach the
    // caller; a chain that does not answer only defers its entries.
    QCoro::Task<ProofReconciliationSummary> reconcile(bool force);

    // The chains with a registry, the preferred one first, then by chain id.
    std::vector<ProofChainProfile> orderedConfiguredChains(std::optional<std::int64_t> preferred) const;
    // The chain of a row: Sepolia for none; else the configured chain of that id.
    std::optional<ProofChainProfile> chainForId(std::optional<std::int64_t> chainId) const;

private:
    Dependencies m_deps;
};

} // namespace velkaris
