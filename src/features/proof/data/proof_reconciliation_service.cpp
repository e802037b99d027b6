/*
 * Brings stored proofs in line with what the chain registries say. A scan hashes the current
 * entries, compares the hashes with the latest stored proof and last check of each, and marks
 * outdated proofs stale. The remaining candidates are sorted by urgency, cut to a limit and
 * handled one after another: an optional receipt lookup, then the registries in order, then at
 * most one database write. Database and chain access go through injected dependencies, so
 * reconcile itself holds no state between scans.
 */
#include "features/proof/data/proof_reconciliation_service.h"

#include "core/blockchain/contract_config.h"
#include "core/debug/velkaris_log.h"
#include "core/entry/proof_repository.h"
#include "core/tags/tag_utils.h"
#include "core/tasks/off_thread.h"
#include "features/proof/data/entry_registry_service.h"

#include <algorithm>

namespace velkaris {

namespace proof_reconciliation_service_detail {

const QString kReconciliationTag = QStringLiteral("ProofReconciliation");

struct Hashed {
    std::int64_t entryId = 0;
    SnapshotHashes hashes;
};

// An entry that may need a chain lookup. `latest` is empty when there is no proof or the stored
// one has gone stale; `lastCheckedAt` is empty when no check was made of the present content.
struct Candidate {
    std::int64_t entryId = 0;
    SnapshotHashes hashes;
    std::optional<ProofRecord> latest;
    std::optional<Instant> lastCheckedAt;
};

// Lower classes go first: 0 for a pending proof, 1 for a confirmed one not yet verified, 2 for the
// rest, such as entries with no proof or a failed one.
int candidateClass(const Candidate& c) {
    if (c.latest && c.latest->status == ProofStatus::pending) return 0;
    if (c.latest && c.latest->status == ProofStatus::confirmed && !c.latest->verifiedAt) return 1;
    return 2;
}

// Orders by class, then by the older check, then by entry id. An entry without a check compares
// with a default Instant. The id settles ties, so equal check times still give a repeatable order.
bool comesFirst(const Candidate& a, const Candidate& b) {
    const int ca = candidateClass(a);
    const int cb = candidateClass(b);
    if (ca != cb) return ca < cb;
    const Instant ta = a.lastCheckedAt.value_or(Instant());
    const Instant tb = b.lastCheckedAt.value_or(Instant());
    if (ta != tb) return ta < tb;
    return a.entryId < b.entryId;
}


} // namespace proof_reconciliation_service_detail

using namespace proof_reconciliation_service_detail;

// Fills in the clock, profiles, lookup and receipt when the caller left them out. The database and
// the entries repository have no default and must be given.
ProofReconciliationService::ProofReconciliationService(Dependencies dependencies) : m_deps(std::move(dependencies)) {
    if (!m_deps.clock) m_deps.clock = std::make_shared<SystemClock>();
    if (!m_deps.profiles) m_deps.profiles = [](ProofChainId id) { return proofChainProfile(id); };
    if (!m_deps.lookup) {
        m_deps.lookup = [](ProofChainProfile chain, QString content, QString binding, std::optional<QString> submitter) {
            return EntryRegistryService::instance().lookupExactProof(std::move(chain), std::move(content),
                                                                     std::move(binding), std::move(submitter));
        };
    }
    if (!m_deps.receipt) {
        m_deps.receipt = [](ProofChainProfile chain, QString hash) {
            return EntryRegistryService::instance().getUserOperationReceipt(std::move(chain), std::move(hash));
        };
    }
}

// Chains without a registry address are left out, and the preferred one moves to the front. With
// ids 5 and 9 configured, preferring 9 gives 9, 5; no preference, or one that is not configured,
// gives 5, 9.
std::vector<ProofChainProfile> ProofReconciliationService::orderedConfiguredChains(
    std::optional<std::int64_t> preferred) const {
    std::vector<ProofChainProfile> chains;
    for (ProofChainId id : kProofChainIds) {
        ProofChainProfile p = m_deps.profiles(id);
        if (!p.registryAddress.isEmpty()) chains.push_back(std::move(p));
    }
    std::stable_sort(chains.begin(), chains.end(), [&](const ProofChainProfile& a, const ProofChainProfile& b) {
        const bool ap = preferred && a.chainId == *preferred;
        const bool bp = preferred && b.chainId == *preferred;
        if (ap != bp) return ap;
        return a.chainId < b.chainId;
    });
    return chains;
}

// A proof stored without a chain id counts as Sepolia. The result is empty when the chain is
// unknown or has no registry address, and the caller then skips the receipt lookup.
std::optional<ProofChainProfile> ProofReconciliationService::chainForId(std::optional<std::int64_t> chainId) const {
    if (!chainId) {
        ProofChainProfile sepolia = m_deps.profiles(ProofChainId::sepolia);
        if (!sepolia.registryAddress.isEmpty()) return sepolia;
        return std::nullopt;
    }
    for (ProofChainId id : kProofChainIds) {
        ProofChainProfile p = m_deps.profiles(id);
        if (p.chainId == *chainId && !p.registryAddress.isEmpty()) return p;
    }
    return std::nullopt;
}

// `force` lifts only the waiting time between checks. Verified proofs are still skipped and the
// candidate limit still holds.
QCoro::Task<ProofReconciliationSummary> ProofReconciliationService::reconcile(bool force) {
    const Instant now = m_deps.clock->now();
    auto listing = m_deps.entries->getAllEntriesWithTags();
    EntryList all = co_await std::move(listing);

    // Hashing every entry is pure CPU work: off the interface thread, so a
    // large collection never stalls a frame.
    auto hash = [rows = std::move(all)]() {
        std::vector<Hashed> out;
        out.reserve(rows.size());
        for (const EntryWithTags& e : rows) {
            // Derived, trashed, draft and system entries take no part in the scan, so their stored
            // proofs are neither checked nor marked stale here.
            if (e.entry.derivedFromEntryId || TrashTag::isTrashed(e.tags) || DraftTag::isDraft(e.tags) ||
                SystemTags::isSystemEntry(e.tags))
                continue;
            out.push_back(Hashed{e.entry.id, ProofVerifier::hashesFor(e)});
        }
        return out;
    };
    std::vector<Hashed> hashed = co_await runOffThread(std::move(hash));

    QList<std::int64_t> ids;
    ids.reserve(qsizetype(hashed.size()));
    for (const Hashed& h : hashed) ids.append(h.entryId);
    struct Stored {
        QHash<std::int64_t, ProofRecord> latest;
        QHash<std::int64_t, ProofCheck> checks;
    };
    // Proofs and checks are read in the same database job. The ids are copied into it, as it must
    // not depend on this coroutine's locals.
    auto readStored = [ids](SqlConnection& c) {
        ProofRepository repo(c);
        return Stored{repo.getLatestProofs(ids), repo.getProofChecks(ids)};
    };
    auto reading = m_deps.db->run(std::move(readStored));
    const Stored stored = co_await std::move(reading);

    std::vector<Candidate> candidates;
    QList<std::int64_t> staleEntries;
    for (const Hashed& h : hashed) {
        std::optional<ProofRecord> latest;
        if (const auto it = stored.latest.constFind(h.entryId); it != stored.latest.constEnd()) latest = *it;
        // A confirmed proof whose content or binding hash differs from the present one belongs to
        // an earlier state of the entry. Resetting `latest` makes the entry count as unproved, so
        // a later hit is inserted as a new row instead of altering the old one.
        if (latest && latest->status == ProofStatus::confirmed &&
            (latest->contentHash != h.hashes.contentHash || latest->bindingHash != h.hashes.bindingHash)) {
            staleEntries.append(h.entryId);
            latest.reset();
        }
        // Confirmed, verified and still matching: there is nothing left to ask the chain.
        if (latest && latest->status == ProofStatus::confirmed && latest->verifiedAt) continue;
        std::optional<ProofCheck> check;
        if (const auto it = stored.checks.constFind(h.entryId); it != stored.checks.constEnd()) check = *it;
        // A check counts only for the content it was made of. After an edit the old check neither
        // holds the entry back nor affects its place in the order.
        const bool current = check && check->contentHash == h.hashes.contentHash;
        // A recent check without a hit is not repeated until kHourMicros has passed. Pending
        // proofs are exempt, so each scan looks at them again.
        if (!force && current && now.micros() - check->checkedAt.micros() < kHourMicros &&
            !(latest && latest->status == ProofStatus::pending))
            continue;
        candidates.push_back(Candidate{h.entryId, h.hashes, latest, current ? std::optional(check->checkedAt) : std::nullopt});
    }
    // Written before the candidates are cut, so every stale entry is marked even if it is not
    // looked up in this scan. One transaction covers them all: either all are marked or none.
    if (!staleEntries.isEmpty()) {
        auto markStale = [staleEntries](SqlConnection& c) {
            c.transaction([&] {
                ProofRepository repo(c);
                for (std::int64_t id : staleEntries) repo.markStaleProofsForEntry(id);
            });
            return 0;
        };
        auto marking = m_deps.db->run(std::move(markStale));
        co_await std::move(marking);
    }

    // Sorting must come before the cut, so that the limit drops the least urgent entries. Within a
    // class, a miss that records a check moves its entry back and lets others have their turn in
    // later scans.
    std::sort(candidates.begin(), candidates.end(), comesFirst);
    if (candidates.size() > std::size_t(kMaxCandidates)) candidates.resize(std::size_t(kMaxCandidates));

    ProofReconciliationSummary summary;
    // Counts the entries taken up after the cut, not all entries that were hashed.
    summary.entries = int(candidates.size());
    for (const Candidate& c : candidates) {
        const std::optional<ProofRecord>& latest = c.latest;
        // Becomes true only when a receipt arrives and reports failure. A missing receipt or a
        // lookup error leaves it false, and a successful receipt confirms nothing by itself: the
        // registry decides.
        bool receiptFailed = false;
        if (latest && latest->status == ProofStatus::pending && latest->userOpHash) {
            const std::optional<ProofChainProfile> chain = chainForId(latest->chainId);
            if (chain && chain->hasAccountAbstraction()) {
                std::exception_ptr error;
                try {
                    auto asking = m_deps.receipt(*chain, *latest->userOpHash);
                    const std::optional<UserOpReceipt> receipt = co_await std::move(asking);
                    receiptFailed = receipt && !receipt->success;
                } catch (...) {
                    error = std::current_exception();
                }
                if (error) VelkarisLog::w(kReconciliationTag, QStringLiteral("Bundler receipt lookup deferred"), error);
            }
        }

        // The chain the proof was made on is asked first, which usually saves asking the others.
        const std::vector<ProofChainProfile> chains =
            orderedConfiguredChains(latest ? latest->chainId : std::optional<std::int64_t>());
        // True only if there is at least one chain and none of those asked failed. It separates
        // "not registered" from "could not find out": without a hit or a failed receipt, an
        // unanswered lookup writes nothing, so the entry is not held back by a check that never
        // completed.
        bool answered = !chains.empty();
        std::optional<QString> submitter;
        if (latest && !latest->submitterAddress.trimmed().isEmpty()) submitter = latest->submitterAddress;
        std::optional<OnChainProofLookup> found;
        std::optional<ProofChainProfile> foundOn;
        for (const ProofChainProfile& chain : chains) {
            std::exception_ptr error;
            try {
                auto asking = m_deps.lookup(chain, c.hashes.contentHash, c.hashes.bindingHash, submitter);
                found = co_await std::move(asking);
            } catch (...) {
                error = std::current_exception();
            }
            if (error) {
                VelkarisLog::w(kReconciliationTag, QStringLiteral("Lumivex proof lookup deferred for chain %1").arg(chain.chainId),
                               error);
                answered = false;
                // An error on one chain does not end the search; a hit on a later chain still
                // counts.
                continue;
            }
            if (found) {
                foundOn = chain;
                break;
            }
        }

        const std::int64_t entryId = c.entryId;
        const SnapshotHashes hashes = c.hashes;
        // A registry hit is tested first, so it outweighs a receipt that reported failure.
        if (found) {
            const OnChainProofLookup hit = *found;
            const std::int64_t chainId = foundOn->chainId;
            // Even after the stale test, a pending or failed proof may carry hashes of older
            // content. Only a matching row is marked verified; otherwise the hit goes in as a new
            // confirmed row.
            const bool sameHashes =
                latest && latest->contentHash == hashes.contentHash && latest->bindingHash == hashes.bindingHash;
            // The 0 used when there is no proof never reaches the repository, because `sameHashes`
            // is false in that case.
            const std::int64_t rowId = latest ? latest->id : 0;
            auto write = [=](SqlConnection& conn) {
                ProofRepository repo(conn);
                if (sameHashes) {
                    repo.markVerified(rowId, hit.proofId, hit.registeredAt, now, hit.submitter);
                } else {
                    repo.insertDiscoveredConfirmed(entryId, hashes.contentHash, hashes.bindingHash, chainId,
                                                   hit.proofId, hit.registeredAt, hit.submitter.value_or(QString()),
                                                   now);
                }
                return 0;
            };
            auto writing = m_deps.db->run(std::move(write));
            co_await std::move(writing);
            ++summary.confirmed;
        } else if (receiptFailed) {
            // `latest` is set here, since a receipt is requested only for an existing pending
            // proof.
            const std::int64_t rowId = latest->id;
            auto write = [rowId](SqlConnection& conn) {
                ProofRepository(conn).markFailed(rowId);
                return 0;
            };
            auto writing = m_deps.db->run(std::move(write));
            co_await std::move(writing);
            ++summary.failed;
        } else if (answered) {
            // A pending row whose registration never reached the bundler
            // is given up after an hour; one with an operation hash waits
            // for its receipt or a registry hit.
            const bool abandoned = latest && latest->status == ProofStatus::pending && !latest->userOpHash &&
                                   now.micros() - latest->createdAt.micros() >= kHourMicros;
            const std::int64_t rowId = latest ? latest->id : 0;
            // The check and the giving up of an abandoned row go into one database job. The
            // recorded check is what holds back the next unforced lookup of the same content.
            auto write = [=](SqlConnection& conn) {
                ProofRepository repo(conn);
                repo.upsertProofCheck(entryId, hashes.contentHash, now);
                if (abandoned) repo.markFailed(rowId);
                return 0;
            };
            auto writing = m_deps.db->run(std::move(write));
            co_await std::move(writing);
            if (abandoned) ++summary.failed;
        }
    }
    co_return summary;
}

} // namespace velkaris
