#pragma once

// Every read and write of the proof rows (`entry_proofs`) and of the entries'
// last lookups (`entry_proof_checks`). Runs on the database worker, inside
// the caller's job; each write is one statement that addresses its row by id,
// and a write to a missing row changes nothing.

#include "core/database/sql_connection.h"
#include "core/entry/canonical_snapshot.h"
#include "core/entry/proof_check.h"

#include <QHash>
#include <QList>

namespace velkaris {

class ProofRepository {
public:
    explicit ProofRepository(SqlConnection& db) : m_db(db) {}

    // A row for a registration that starts: pending, version 1, created now.
    std::int64_t insertPending(std::int64_t entryId, const QString& contentHash, const QString& bindingHash,
                               const QString& submitterAddress, std::optional<std::int64_t> chainId, Instant now);
    // The bundler took the user operation (or the registration ended without
    // its confirmation): the row stays pending and keeps the hash.
    void markSubmittedPending(std::int64_t id, const QString& userOpHash);
    // The registration was confirmed and read back; the verification time
    // keeps the row confirmed across the reset of unverified rows at open.
    void markConfirmed(std::int64_t id, std::int64_t chainProofId, Instant registeredAt,
                       const std::optional<QString>& txHash, const std::optional<QString>& userOpHash, Instant now);
    // The registry holds the row's hashes; an absent submitter keeps the stored one.
    void markVerified(std::int64_t id, std::int64_t chainProofId, Instant registeredAt, Instant verifiedAt,
                      const std::optional<QString>& submitterAddress = std::nullopt);
    void markFailed(std::int64_t id);
    // A proof found on the chain without a row of ours; created when verified,
    // so it is the entry's newest row unless a later one exists.
    std::int64_t insertDiscoveredConfirmed(std::int64_t entryId, const QString& contentHash,
                                           const QString& bindingHash, std::int64_t chainId,
                                           std::int64_t chainProofId, Instant registeredAt,
                                           const QString& submitterAddress, Instant verifiedAt);
    // Every confirmed row of the entry becomes stale; other rows stay.
    void markStaleProofsForEntry(std::int64_t entryId);
    // Marks the entry's proofs stale when its newest proof is confirmed and
    // its text no longer yields the recorded hashes.
    void refreshStaleStatus(const EntryWithTags& entry);

    // The newest row of the entry: latest createdAt, then the higher id.
    std::optional<ProofRecord> getLatestProof(std::int64_t entryId);
    // The newest row per id, for the ids that have rows; no ids, no query.
    QHash<std::int64_t, ProofRecord> getLatestProofs(const QList<std::int64_t>& entryIds);
    QHash<std::int64_t, ProofStatus> getLatestProofStatuses(const QList<std::int64_t>& entryIds);
    // The last lookup without result per id, for the ids that have one.
    QHash<std::int64_t, ProofCheck> getProofChecks(const QList<std::int64_t>& entryIds);
    // Records that the entry's content hash was looked up now without result.
    void upsertProofCheck(std::int64_t entryId, const QString& contentHash, Instant checkedAt);

private:
    SqlConnection& m_db;
};

} // namespace velkaris
