/*
 * Takes an entry through registration and keeps one database row in step with it. The row is
 * inserted as pending before the registration starts, and its id ties the later writes to that
 * attempt. The result then picks the last write: confirmed, still pending with an operation hash,
 * or failed followed by an exception. Database work runs as small lambdas handed to the worker and
 * awaited one after another.
 */
#include "features/proof/data/proof_service.h"

#include "core/blockchain/wallet_service.h"
#include "core/entry/proof_repository.h"

namespace velkaris {

ProofService::ProofService(std::shared_ptr<DbWorker> db, Dependencies dependencies)
    : m_db(std::move(db)), m_deps(std::move(dependencies)) {
    // Calling an empty std::function throws std::bad_function_call; filling the gaps here lets
    // proveEntry call each operation unchecked.
    if (!m_deps.ensureIdentity) m_deps.ensureIdentity = [] { return WalletService::instance().init(); };
    if (!m_deps.submitterAddress) m_deps.submitterAddress = [] { return WalletService::instance().addressFull(); };
    if (!m_deps.registerProof) {
        m_deps.registerProof = [](ProofChainProfile chain, QString content, QString binding,
                                  EntryRegistryService::ProgressCallback progress,
                                  EntryRegistryService::SubmittedCallback submitted) {
            return EntryRegistryService::instance().registerProof(std::move(chain), std::move(content),
                                                                  std::move(binding), std::move(progress),
                                                                  std::move(submitted));
        };
    }
    if (!m_deps.requestReconciliation) m_deps.requestReconciliation = [] {};
    if (!m_deps.clock) m_deps.clock = std::make_shared<SystemClock>();
}

bool ProofService::isConfigured() const {
    return !m_deps.chain.registryAddress.isEmpty() && m_deps.chain.hasAccountAbstraction();
}

QCoro::Task<std::optional<ProofRecord>> ProofService::latestProof(std::int64_t entryId) {
    auto body = [entryId](SqlConnection& c) { return ProofRepository(c).getLatestProof(entryId); };
    auto task = m_db->run(std::move(body));
    std::optional<ProofRecord> record = co_await std::move(task);
    co_return record;
}

QCoro::Task<std::optional<ProofRecord>> ProofService::proveEntry(EntryWithTags entry,
                                                                 std::function<void(ProveStep)> onProgress) {
    // In a coroutine this exception reaches the caller when the task is awaited, not at the call
    // itself.
    if (!isConfigured()) throw ProofNotConfiguredError();
    // The registration keeps the service's chain and database even when a
    // new chain choice rebuilds the service meanwhile.
    const std::shared_ptr<DbWorker> db = m_db;
    const Dependencies deps = m_deps;
    // The reference stays good across the waits because onProgress is a by-value parameter and so
    // lives in the coroutine frame.
    const auto report = [&onProgress](ProveStep step) {
        if (onProgress) onProgress(step);
    };
    report(ProveStep::preparingIdentity);
    // Has to finish before submitterAddress is read below, since by default both come from the
    // same wallet.
    auto identity = deps.ensureIdentity();
    co_await std::move(identity);

    report(ProveStep::hashingContent);
    const SnapshotHashes hashes = ProofVerifier::hashesFor(entry);
    const QString submitter = deps.submitterAddress();
    const std::int64_t entryId = entry.entry.id;
    const std::optional<std::int64_t> chainId = deps.chain.chainId;
    const Instant created = deps.clock->now();
    // Later writes go by the returned row id, not the entry id, because an entry can have several
    // proof rows.
    auto insert = [=](SqlConnection& c) {
        return ProofRepository(c).insertPending(entryId, hashes.contentHash, hashes.bindingHash, submitter, chainId,
                                                created);
    };
    auto inserting = db->run(std::move(insert));
    const std::int64_t rowId = co_await std::move(inserting);

    // The hash is kept the moment the bundler takes the operation, so an
    // interrupted registration can still be settled later.
    EntryRegistryService::SubmittedCallback onSubmitted = [db, rowId](QString userOpHash) -> QCoro::Task<> {
        // A lambda coroutine's captures live in the closure, not in its frame, so the write takes
        // its own copies of the row id and the hash.
        auto mark = [rowId, userOpHash](SqlConnection& c) {
            ProofRepository(c).markSubmittedPending(rowId, userOpHash);
            return 0;
        };
        auto marking = db->run(std::move(mark));
        co_await std::move(marking);
    };
    // onProgress is not moved, because report needs it again for the finalizing step.
    auto registering =
        deps.registerProof(deps.chain, hashes.contentHash, hashes.bindingHash, onProgress, std::move(onSubmitted));
    const RegisterProofResult result = co_await std::move(registering);

    if (result.succeeded()) {
        report(ProveStep::finalizing);
        // Read once, so a result without a registration time gives the row the same instant for
        // both times.
        const Instant now = deps.clock->now();
        const Instant registeredAt = result.registeredAt.value_or(now);
        auto write = [=](SqlConnection& c) {
            ProofRepository(c).markConfirmed(rowId, *result.proofId, registeredAt, result.txHash, result.userOpHash,
                                             now);
            return 0;
        };
        auto writing = db->run(std::move(write));
        co_await std::move(writing);
    } else if (result.pending && result.userOpHash) {
        // onSubmitted may have stored this hash already; writing it again covers a registration
        // that returns pending without having called it.
        const QString userOpHash = *result.userOpHash;
        auto write = [=](SqlConnection& c) {
            ProofRepository(c).markSubmittedPending(rowId, userOpHash);
            return 0;
        };
        auto writing = db->run(std::move(write));
        co_await std::move(writing);
        // Asked for only after the write is done, so that the scan can find the hash in the row.
        deps.requestReconciliation();
    } else {
        // A pending result without an operation hash also ends here, as a receipt is looked up by
        // that hash.
        auto write = [=](SqlConnection& c) {
            ProofRepository(c).markFailed(rowId);
            return 0;
        };
        auto writing = db->run(std::move(write));
        co_await std::move(writing);
        throw ProofRegistrationError(result.error.value_or(QStringLiteral("Registration failed")).toStdString());
    }
    // Looks up by entry, so if another proof of the same entry was started meanwhile, its newer
    // row is returned.
    auto read = [entryId](SqlConnection& c) { return ProofRepository(c).getLatestProof(entryId); };
    auto reading = db->run(std::move(read));
    std::optional<ProofRecord> latest = co_await std::move(reading);
    co_return latest;
}

} // namespace velkaris
