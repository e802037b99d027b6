/*
 * Carries a proof row through its states with single SQL statements: a row starts as pending, may
 * take a user operation hash, and ends as confirmed or failed, while a proof found on chain starts
 * out confirmed. Confirmed rows turn stale once the entry's text no longer yields their hashes.
 * The status names are written as literals in the SQL and read back through ProofStatusCodec, so
 * both must agree. Reads for many entries share one path: repeated ids are dropped, the rest are
 * queried in chunks, and the results are gathered into one hash by entry id.
 */
#include "core/entry/proof_repository.h"

#include "core/database/table_access.h"
#include "core/database/tables.h"

#include <QSet>

namespace velkaris {

namespace {

// Ids go to the engine in chunks, so a whole collection never makes one
// statement with more parameters than it takes.
constexpr qsizetype kIdChunk = 500;

// The record has no field for the entry id, so callers that handle several entries must take it
// from the row.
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

// An absent text is passed as the variant's empty alternative, which keeps it distinct from an
// empty string.
SqlValue optionalText(const std::optional<QString>& text) {
    if (!text) return std::monostate{};
    return *text;
}

SqlValue optionalInt(const std::optional<std::int64_t>& value) {
    if (!value) return std::monostate{};
    return *value;
}

// Keeps the first occurrence of each id in the order given: 7, 3, 7 becomes 7, 3. Each id then
// falls into exactly one chunk, so one query sees all the rows of an entry.
QList<std::int64_t> distinct(const QList<std::int64_t>& ids) {
    QList<std::int64_t> out;
    QSet<std::int64_t> seen;
    for (std::int64_t id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

// Calls `each` with the placeholders and parameters of every chunk of ids.
template <class F> void forChunks(const QList<std::int64_t>& ids, F each) {
    // 1200 ids make chunks of 500, 500 and 200; an empty list makes no call at all.
    for (qsizetype start = 0; start < ids.size(); start += kIdChunk) {
        const qsizetype count = std::min(kIdChunk, ids.size() - start);
        std::vector<SqlValue> params;
        params.reserve(std::size_t(count));
        QStringList marks;
        for (qsizetype i = 0; i < count; ++i) {
            params.emplace_back(ids[start + i]);
            marks << QStringLiteral("?");
        }
        // One mark was added per parameter, so three ids give "?,?,?" with three values in the
        // same order.
        each(marks.join(QLatin1Char(',')), params);
    }
}

} // namespace

std::int64_t ProofRepository::insertPending(std::int64_t entryId, const QString& contentHash,
                                            const QString& bindingHash, const QString& submitterAddress,
                                            std::optional<std::int64_t> chainId, Instant now) {
    m_db.execute(QStringLiteral("INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, canonical_version, "
                                "submitter_address, chain_id, status, created_at) VALUES (?, ?, ?, 1, ?, ?, "
                                "'pending', ?)"),
                 {entryId, contentHash, bindingHash, submitterAddress, optionalInt(chainId), now.seconds()});
    // The id must be read before anything else is inserted on this connection; the later mark
    // calls address the row by it.
    return m_db.lastInsertRowId();
}

// Only the id is tested, not the present status, so a row that had failed becomes pending again.
void ProofRepository::markSubmittedPending(std::int64_t id, const QString& userOpHash) {
    m_db.execute(QStringLiteral("UPDATE entry_proofs SET user_op_hash = ?, status = 'pending' WHERE id = ?"),
                 {userOpHash, id});
}

// Both hashes are written even when absent, so a caller that wants to keep a stored user operation
// hash has to pass it again. markVerified, by contrast, leaves these two columns alone.
void ProofRepository::markConfirmed(std::int64_t id, std::int64_t chainProofId, Instant registeredAt,
                                    const std::optional<QString>& txHash, const std::optional<QString>& userOpHash,
                                    Instant now) {
    m_db.execute(QStringLiteral("UPDATE entry_proofs SET chain_proof_id = ?, registered_at = ?, tx_hash = ?, "
                                "user_op_hash = ?, verified_at = ?, status = 'confirmed' WHERE id = ?"),
                 {chainProofId, registeredAt.seconds(), optionalText(txHash), optionalText(userOpHash), now.seconds(),
                  id});
}

void ProofRepository::markVerified(std::int64_t id, std::int64_t chainProofId, Instant registeredAt,
                                   Instant verifiedAt, const std::optional<QString>& submitterAddress) {
    // The submitter column is left out of the second statement altogether, since binding an absent
    // value would overwrite the stored address.
    if (submitterAddress) {
        m_db.execute(QStringLiteral("UPDATE entry_proofs SET chain_proof_id = ?, registered_at = ?, verified_at = ?, "
                                    "status = 'confirmed', submitter_address = ? WHERE id = ?"),
                     {chainProofId, registeredAt.seconds(), verifiedAt.seconds(), *submitterAddress, id});
    } else {
        m_db.execute(QStringLiteral("UPDATE entry_proofs SET chain_proof_id = ?, registered_at = ?, verified_at = ?, "
                                    "status = 'confirmed' WHERE id = ?"),
                     {chainProofId, registeredAt.seconds(), verifiedAt.seconds(), id});
    }
}

void ProofRepository::markFailed(std::int64_t id) {
    m_db.execute(QStringLiteral("UPDATE entry_proofs SET status = 'failed' WHERE id = ?"), {id});
}

std::int64_t ProofRepository::insertDiscoveredConfirmed(std::int64_t entryId, const QString& contentHash,
                                                        const QString& bindingHash, std::int64_t chainId,
                                                        std::int64_t chainProofId, Instant registeredAt,
                                                        const QString& submitterAddress, Instant verifiedAt) {
    // verifiedAt is bound twice, for verified_at and for created_at, the column by which the
    // newest row is chosen. The transaction and user operation hashes are not set here.
    m_db.execute(QStringLiteral("INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, canonical_version, "
                                "chain_proof_id, submitter_address, chain_id, registered_at, verified_at, status, "
                                "created_at) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, 'confirmed', ?)"),
                 {entryId, contentHash, bindingHash, chainProofId, submitterAddress, chainId, registeredAt.seconds(),
                  verifiedAt.seconds(), verifiedAt.seconds()});
    return m_db.lastInsertRowId();
}

void ProofRepository::markStaleProofsForEntry(std::int64_t entryId) {
    m_db.execute(QStringLiteral("UPDATE entry_proofs SET status = 'stale' WHERE entry_id = ? AND status = 'confirmed'"),
                 {entryId});
}

// Only the newest row decides: while a newer attempt is pending or failed, older confirmed rows
// keep their status. The status is tested before isStale, so the entry is compared with confirmed
// proofs only. Once marked, the newest row is stale and a repeated call writes nothing.
void ProofRepository::refreshStaleStatus(const EntryWithTags& entry) {
    const auto latest = getLatestProof(entry.entry.id);
    if (latest && latest->status == ProofStatus::confirmed && ProofVerifier::isStale(entry, *latest)) {
        markStaleProofsForEntry(entry.entry.id);
    }
}

std::optional<ProofRecord> ProofRepository::getLatestProof(std::int64_t entryId) {
    const EntryProofsTable table;
    // Times are stored through seconds(), so two rows can share a created_at; the id then decides,
    // and of rows 4 and 9 with equal times row 9 is returned. The LIMIT travels at the end of the
    // ordering text.
    auto rows = selectWhere(m_db, table, QStringLiteral("entry_id = ?"), {entryId},
                            QStringLiteral("created_at DESC, id DESC LIMIT 1"));
    if (rows.empty()) return std::nullopt;
    return toRecord(rows.front());
}

QHash<std::int64_t, ProofRecord> ProofRepository::getLatestProofs(const QList<std::int64_t>& entryIds) {
    QHash<std::int64_t, ProofRecord> out;
    const EntryProofsTable table;
    forChunks(distinct(entryIds), [&](const QString& marks, const std::vector<SqlValue>& params) {
        // Newest first, so the first row met for an entry is its newest.
        const auto rows = selectWhere(m_db, table, QStringLiteral("entry_id IN (%1)").arg(marks), params,
                                      QStringLiteral("created_at DESC, id DESC"));
        for (const EntryProof& row : rows) {
            // Rows of different entries come mixed. With row 9 of entry 5, row 8 of entry 2 and
            // row 3 of entry 5 in that order, rows 9 and 8 are kept and row 3 is passed over.
            if (!out.contains(row.entryId)) out.insert(row.entryId, toRecord(row));
        }
    });
    return out;
}

QHash<std::int64_t, ProofStatus> ProofRepository::getLatestProofStatuses(const QList<std::int64_t>& entryIds) {
    QHash<std::int64_t, ProofStatus> out;
    // Selects just two columns, sparing the full records. The ordering must stay the same as in
    // getLatestProofs, or the two could disagree about which row is newest.
    forChunks(distinct(entryIds), [&](const QString& marks, const std::vector<SqlValue>& params) {
        const QString sql = QStringLiteral("SELECT entry_id, status FROM entry_proofs WHERE entry_id IN (%1) "
                                           "ORDER BY created_at DESC, id DESC")
                                .arg(marks);
        for (const auto& row : m_db.query(sql, params)) {
            // std::get throws if the column holds another type; the indexes follow the order of
            // the SELECT list.
            const auto entryId = std::get<std::int64_t>(row.values[0]);
            if (!out.contains(entryId)) out.insert(entryId, ProofStatusCodec::fromDb(std::get<QString>(row.values[1])));
        }
    });
    return out;
}

QHash<std::int64_t, ProofCheck> ProofRepository::getProofChecks(const QList<std::int64_t>& entryIds) {
    QHash<std::int64_t, ProofCheck> out;
    const EntryProofChecksTable table;
    forChunks(distinct(entryIds), [&](const QString& marks, const std::vector<SqlValue>& params) {
        // No ordering is needed, because entry_id is the conflict target of the upsert and
        // therefore unique: an entry has at most one row here.
        for (const EntryProofCheck& row : selectWhere(m_db, table, QStringLiteral("entry_id IN (%1)").arg(marks), params))
            out.insert(row.entryId, ProofCheck{row.checkedAt, row.contentHash});
    });
    return out;
}

void ProofRepository::upsertProofCheck(std::int64_t entryId, const QString& contentHash, Instant checkedAt) {
    // An entry keeps only its last lookup: a second one replaces hash and time together,
    // `excluded` being the row that could not be inserted. The stored hash tells which content the
    // lookup was for.
    m_db.execute(QStringLiteral("INSERT INTO entry_proof_checks (entry_id, content_hash, checked_at) VALUES (?, ?, ?) "
                                "ON CONFLICT(entry_id) DO UPDATE SET content_hash = excluded.content_hash, "
                                "checked_at = excluded.checked_at"),
                 {entryId, contentHash, checkedAt.seconds()});
}

} // namespace velkaris
