/*
 * Checks how proof rows and proof checks are written to the database and read back through
 * ProofRepository. The tests add entries, insert pending proofs for them, move those rows through
 * their states and then read the newest row per entry, singly or for many ids at once. Helpers in
 * the fixture class build a repository for each call, so state passes between steps only through
 * the tables. The last test closes the database and opens it again to see which confirmed rows
 * keep their status.
 */
#include "core/entry/proof_repository.h"

#include "entries_repository_fixture.h"

using namespace velkaris;
using namespace velkaris::test;

namespace {

class ProofRepositoryTest : public EntriesRepositoryTest {
protected:
    // The repository lives only while f runs, so f must return a value that does not point into
    // it. f is copied into a lambda that is not mutable, so it must be callable as const.
    template <class F> auto proofs(F f) {
        return sql([f](SqlConnection& c) {
            ProofRepository repo(c);
            return f(repo);
        });
    }
    // Returns the new row's id, which the mark calls and setStatus take; reads through latest go
    // by the entry's id instead.
    std::int64_t pending(std::int64_t entryId, Instant at = kStart, const QString& hash = "c") {
        return proofs([=](ProofRepository& r) { return r.insertPending(entryId, hash, "b", "0xabc", 100, at); });
    }
    // The entry must already have a proof row, because the optional result is dereferenced without
    // a check.
    ProofRecord latest(std::int64_t entryId) {
        return *proofs([=](ProofRepository& r) { return r.getLatestProof(entryId); });
    }
    // Writes the column directly, past the repository. The other columns stay as they were, so a
    // row made "confirmed" this way has no verifiedAt, and the text may be one that no ProofStatus
    // stands for.
    void setStatus(std::int64_t rowId, const QString& status) {
        sql([=](SqlConnection& c) { c.execute("UPDATE entry_proofs SET status = ? WHERE id = ?", {status, rowId}); });
    }
};

TEST_F(ProofRepositoryTest, EveryTransitionWritesItsColumns) {
    const auto entry = add("text");
    const auto row = pending(entry);
    ProofRecord r = latest(entry);
    EXPECT_EQ(r.id, row);
    EXPECT_EQ(r.status, ProofStatus::pending);
    EXPECT_EQ(r.canonicalVersion, 1);
    EXPECT_EQ(r.chainId, 100);
    EXPECT_EQ(r.createdAt, kStart);
    EXPECT_FALSE(r.userOpHash || r.txHash || r.chainProofId || r.registeredAt || r.verifiedAt);

    proofs([=](ProofRepository& p) { p.markSubmittedPending(row, "0xop"); return 0; });
    r = latest(entry);
    EXPECT_EQ(r.status, ProofStatus::pending);
    EXPECT_EQ(r.userOpHash, "0xop");

    const Instant registered = kStart.plusSeconds(5);
    // The fifth argument is the user operation hash. Passing nullopt overwrites the "0xop" stored
    // above instead of leaving it alone, unlike the submitter that markVerified keeps when none is
    // given.
    proofs([=](ProofRepository& p) {
        p.markConfirmed(row, 7, registered, QString("0xtx"), std::nullopt, kStart.plusSeconds(6));
        return 0;
    });
    r = latest(entry);
    EXPECT_EQ(r.status, ProofStatus::confirmed);
    EXPECT_EQ(r.chainProofId, 7);
    EXPECT_EQ(r.registeredAt, registered);
    EXPECT_EQ(r.txHash, "0xtx");
    EXPECT_EQ(r.userOpHash, std::nullopt) << "an absent hash is written as NULL";
    EXPECT_EQ(r.verifiedAt, kStart.plusSeconds(6));

    proofs([=](ProofRepository& p) { p.markFailed(row); return 0; });
    r = latest(entry);
    EXPECT_EQ(r.status, ProofStatus::failed);
    EXPECT_EQ(r.chainProofId, 7) << "failing changes nothing else";

    // markVerified without a submitter keeps the stored one and the hashes.
    proofs([=](ProofRepository& p) { p.markVerified(row, 8, registered, kStart.plusSeconds(9)); return 0; });
    r = latest(entry);
    EXPECT_EQ(r.status, ProofStatus::confirmed);
    EXPECT_EQ(r.chainProofId, 8);
    EXPECT_EQ(r.submitterAddress, "0xabc");
    EXPECT_EQ(r.txHash, "0xtx");
    proofs([=](ProofRepository& p) {
        p.markVerified(row, 8, registered, kStart.plusSeconds(9), QString("0xdef"));
        return 0;
    });
    EXPECT_EQ(latest(entry).submitterAddress, "0xdef");

    // Writes to a missing row change nothing and raise nothing.
    proofs([](ProofRepository& p) {
        p.markFailed(999);
        p.markSubmittedPending(999, "x");
        return 0;
    });
    EXPECT_EQ(count("SELECT count(*) FROM entry_proofs"), 1);
}

TEST_F(ProofRepositoryTest, MarkStaleTouchesOnlyConfirmedRows) {
    const auto entry = add("text");
    const auto other = add("other");
    const QString statuses[] = {"pending", "confirmed", "failed", "confirmed", "stale"};
    std::vector<std::int64_t> rows;
    for (int i = 0; i < 5; ++i) {
        rows.push_back(pending(entry, kStart.plusSeconds(i)));
        setStatus(rows.back(), statuses[i]);
    }
    const auto otherRow = pending(other);
    setStatus(otherRow, "confirmed");
    proofs([=](ProofRepository& p) { p.markStaleProofsForEntry(entry); return 0; });
    // Reads by row id, since getLatestProof would show only the newest of the entry's five rows.
    const auto status = [&](std::int64_t id) {
        return std::get<QString>(*sql([id](SqlConnection& c) {
            return c.scalar("SELECT status FROM entry_proofs WHERE id = ?", {id});
        }));
    };
    // Only the rows at index 1 and 3 change. The other entry's confirmed row, checked last, shows
    // that the update is bound to one entry.
    const QString expected[] = {"pending", "stale", "failed", "stale", "stale"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(status(rows[std::size_t(i)]), expected[i]) << i;
    EXPECT_EQ(status(otherRow), "confirmed");
}

TEST_F(ProofRepositoryTest, NewestRowIsLatestCreationThenHigherId) {
    const auto a = add("a");
    const auto b = add("b");
    const auto c = add("c");
    // This row has the lower id but was created 10 seconds later, so creation time must outrank
    // the id. For b both times are equal and the higher id decides.
    const auto older = pending(a, kStart.plusSeconds(10));
    pending(a, kStart); // created earlier, inserted later
    const auto sameSecond1 = pending(b, kStart);
    const auto sameSecond2 = pending(b, kStart);
    setStatus(sameSecond1, "confirmed");
    setStatus(sameSecond2, "nonsense");
    ASSERT_GT(sameSecond2, sameSecond1);

    EXPECT_EQ(latest(a).id, older);
    EXPECT_EQ(latest(b).id, sameSecond2);
    EXPECT_EQ(latest(b).status, ProofStatus::failed) << "an unknown status reads as failed";

    // The repeated a counts once, and c, which has no proof, and 404, which is no entry, get no
    // record at all, so two remain.
    const auto records = proofs([=](ProofRepository& p) { return p.getLatestProofs({a, b, c, a, 404}); });
    EXPECT_EQ(records.size(), 2);
    EXPECT_EQ(records.value(a).id, older);
    EXPECT_EQ(records.value(b).id, sameSecond2);

    const auto statuses = proofs([=](ProofRepository& p) { return p.getLatestProofStatuses({b, b, c}); });
    // The newest row alone decides: b reads as failed from its unknown status, and the older
    // confirmed row does not show through.
    EXPECT_EQ(statuses, (QHash<std::int64_t, ProofStatus>{{b, ProofStatus::failed}}));
    EXPECT_TRUE(proofs([](ProofRepository& p) { return p.getLatestProofStatuses({}); }).isEmpty());
    EXPECT_TRUE(proofs([=](ProofRepository& p) { return p.getLatestProofStatuses({c, 404}); }).isEmpty());
}

TEST_F(ProofRepositoryTest, ManyIdsAreAskedInChunks) {
    // More ids than one statement takes parameters for.
    const QList<std::int64_t> ids = sql([](SqlConnection& c) {
        // One transaction holds all 1200 entries and their proofs, so they are stored together or
        // not at all.
        return c.transaction([&] {
            QList<std::int64_t> made;
            ProofRepository p(c);
            for (int i = 0; i < 1200; ++i) {
                NewEntry n{QString::number(i), {}, std::nullopt, {}, {}, kStart, kStart, std::nullopt};
                made.append(EntryStoreStatements(c).insertEntry(n));
                p.insertPending(made.back(), "c", "b", "", 100, kStart);
            }
            return made;
        });
    });
    // Each entry has exactly one proof, so a chunk that is skipped, or whose results replace those
    // of an earlier one, would show as a size below 1200.
    EXPECT_EQ(proofs([=](ProofRepository& p) { return p.getLatestProofStatuses(ids); }).size(), 1200);
    EXPECT_EQ(proofs([=](ProofRepository& p) { return p.getLatestProofs(ids); }).size(), 1200);
}

TEST_F(ProofRepositoryTest, DiscoveredRowIsNewestAndChecksUpsert) {
    const auto entry = add("text");
    pending(entry, kStart);
    const Instant verified = kStart.plusSeconds(60);
    // The row takes its createdAt from the verification time, 60 seconds after kStart, not from
    // the registration at 30. That makes it newer than the pending row created at kStart.
    const auto found = proofs([=](ProofRepository& p) {
        return p.insertDiscoveredConfirmed(entry, "c2", "b2", 11155111, 3, kStart.plusSeconds(30), "", verified);
    });
    const ProofRecord r = latest(entry);
    EXPECT_EQ(r.id, found);
    EXPECT_EQ(r.status, ProofStatus::confirmed);
    EXPECT_EQ(r.createdAt, verified);
    EXPECT_EQ(r.verifiedAt, verified);
    EXPECT_EQ(r.chainId, 11155111);
    EXPECT_FALSE(r.userOpHash || r.txHash);

    // An entry holds one check: the second call replaces both the hash and the time of the first.
    proofs([=](ProofRepository& p) { p.upsertProofCheck(entry, "c1", kStart); return 0; });
    proofs([=](ProofRepository& p) { p.upsertProofCheck(entry, "c2", verified); return 0; });
    const auto checks = proofs([=](ProofRepository& p) { return p.getProofChecks({entry, entry, 404}); });
    EXPECT_EQ(checks, (QHash<std::int64_t, ProofCheck>{{entry, ProofCheck{verified, "c2"}}}));
}

TEST_F(ProofRepositoryTest, ConfirmedRowSurvivesReopenWhileUnverifiedReturnsToPending) {
    const auto entry = add("text");
    const auto kept = pending(entry);
    proofs([=](ProofRepository& p) { p.markConfirmed(kept, 1, kStart, std::nullopt, QString("0xop"), kStart); return 0; });
    // Confirmed by status alone, with verifiedAt still NULL, whereas markConfirmed gave the kept
    // row a verification time.
    const auto reset = pending(add("other"));
    setStatus(reset, "confirmed");
    // The path is copied into the lambda because the new worker opens the file later. The old
    // repository and worker are released first, and the opening hook is set before status sends
    // its first query. m_repo stays empty from here on, so the checks read the table through sql.
    const QString path = m_dir.file("entries.db");
    m_repo.reset();
    m_worker.reset();
    m_worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
    m_worker->setOpeningHook(AppDatabase::openingHook());
    const auto status = [&](std::int64_t id) {
        return std::get<QString>(*sql([id](SqlConnection& c) {
            return c.scalar("SELECT status FROM entry_proofs WHERE id = ?", {id});
        }));
    };
    EXPECT_EQ(status(kept), "confirmed");
    EXPECT_EQ(status(reset), "pending");
}

} // namespace
