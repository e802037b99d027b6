#pragma once

// The proof rows of an entry as the entry store needs them. Runs on the
// database worker, inside the store's jobs.

#include "core/database/sql_connection.h"
#include "core/entry/canonical_snapshot.h"

namespace velkaris {

class ProofRepository {
public:
    explicit ProofRepository(SqlConnection& db) : m_db(db) {}

    // The newest row of the entry: latest createdAt, then the higher id.
    std::optional<ProofRecord> getLatestProof(std::int64_t entryId);
    // Every confirmed row of the entry becomes stale.
    void markStaleProofsForEntry(std::int64_t entryId);
    // Marks the entry's proofs stale when its newest proof is confirmed and
    // its text no longer yields the recorded hashes.
    void refreshStaleStatus(const EntryWithTags& entry);

private:
    SqlConnection& m_db;
};

} // namespace velkaris
