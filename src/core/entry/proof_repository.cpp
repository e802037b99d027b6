#include "core/entry/proof_repository.h"

#include "core/database/table_access.h"
#include "core/database/tables.h"

namespace velkaris {

namespace {

ProofRecord toRecord(const EntryProof& row) {
    ProofRecord r;
    r.id = row.id;
    r.contentHash = row.contentHash;
    r.bindingHash = row.bindingHash;
    r.canonicalVersion = row.canonicalVersion;
    r.chainProofId = row.chainProofId;
    r.submitterAddress = row.submitterAddress;
    r.userOpHash = row.userOpHash;
    r.txHash = row.txHash;
    r.registeredAt = row.registeredAt;
    r.verifiedAt = row.verifiedAt;
    r.status = ProofStatusCodec::fromDb(row.status);
    r.createdAt = row.createdAt;
    r.chainId = row.chainId;
    return r;
}

} // namespace

std::optional<ProofRecord> ProofRepository::getLatestProof(std::int64_t entryId) {
    const EntryProofsTable table;
    auto rows = selectWhere(m_db, table, QStringLiteral("entry_id = ?"), {entryId},
                            QStringLiteral("created_at DESC, id DESC LIMIT 1"));
    if (rows.empty()) return std::nullopt;
    return toRecord(rows.front());
}

void ProofRepository::markStaleProofsForEntry(std::int64_t entryId) {
    m_db.execute(QStringLiteral("UPDATE entry_proofs SET status = 'stale' WHERE entry_id = ? AND status = 'confirmed'"),
                 {entryId});
}

void ProofRepository::refreshStaleStatus(const EntryWithTags& entry) {
    const auto latest = getLatestProof(entry.entry.id);
    if (latest && latest->status == ProofStatus::confirmed && ProofVerifier::isStale(entry, *latest)) {
        markStaleProofsForEntry(entry.entry.id);
    }
}

} // namespace velkaris
